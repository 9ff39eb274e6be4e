/*
 * Keeps the whole device in one byte vector, under a name used in its error texts. Reads must lie
 * wholly inside the vector and otherwise fail, naming the byte offset the read would have ended
 * at. Writes past the end grow the vector first, and syncing has nothing to do.
 */
#include "fat/memory_block_device.h"

#include <algorithm>

#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"

namespace brinlo::fat {

std::expected<void, std::string> MemoryBlockDevice::ReadAt(std::uint64_t offset,
                                                           std::span<std::uint8_t> out) const {
    // Written as two comparisons so that offset plus length cannot overflow; a read ending exactly
    // at the last byte passes.
    if (offset > bytes_.size() || bytes_.size() - offset < out.size()) {
        return std::unexpected(FormatText(
            Tr(texts::kFatCannotRead),
            {{"path", name_},
             {"reason", FormatText(Tr(texts::kFatUnexpectedEnd),
                                   {{"at", std::to_string(offset + out.size())}})}}));
    }
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return {};
}

std::expected<void, std::string> MemoryBlockDevice::WriteAt(std::uint64_t offset,
                                                            std::span<const std::uint8_t> bytes) {
    // Grows as an image file grows.
    if (offset + bytes.size() > bytes_.size()) {
        // A write that starts past the current end leaves the gap between the old end and `offset`
        // zero-filled by the resize.
        bytes_.resize(static_cast<std::size_t>(offset + bytes.size()));
    }
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
    return {};
}

}  // namespace brinlo::fat
