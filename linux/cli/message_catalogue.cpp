/*
 * Reads a compiled gettext catalogue into a map from original text to translation. Load reads the
 * file whole and hands the bytes to Parse. Parse checks the header, learns the byte order from the
 * magic and walks the two string tables through Reader. Every Reader read is bounds-checked, so a
 * short or corrupt file gives an error rather than a read past the end. The map holds std::string
 * copies, so the bytes need not outlive the catalogue.
 */
#include "linux/cli/message_catalogue.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace brinlo::linux_port {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::size_t kHeaderBytes = 20;

// The file is written in its maker's byte order; the magic tells which.
class Reader {
public:
    Reader(std::string_view bytes, bool swapped) : bytes_(bytes), swapped_(swapped) {}

    std::optional<std::uint32_t> Word(std::size_t offset) const {
        // Testing size - offset rather than offset + 4 keeps the check from wrapping for a huge
        // offset.
        if (offset > bytes_.size() || bytes_.size() - offset < 4) return std::nullopt;
        std::uint32_t value = 0;
        std::memcpy(&value, bytes_.data() + offset, 4);
        return swapped_ ? std::byteswap(value) : value;
    }

    // Entry `index` of the string table at `table`: a length and an offset.
    std::optional<std::string_view> String(std::uint32_t table, std::uint32_t index) const {
        // Computed in size_t, so a large table or index taken from the file does not wrap in 32
        // bits.
        const std::size_t entry = std::size_t{table} + std::size_t{index} * 8;
        const auto length = Word(entry);
        const auto offset = Word(entry + 4);
        if (!length || !offset) return std::nullopt;
        // Same subtraction form, since offset plus length could overflow.
        if (*offset > bytes_.size() || bytes_.size() - *offset < *length) return std::nullopt;
        return bytes_.substr(*offset, *length);
    }

private:
    std::string_view bytes_;
    bool swapped_;
};

}  // namespace

std::expected<MessageCatalogue, std::string> MessageCatalogue::Load(
    const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::unexpected(file.string() + ": cannot be opened");
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    auto catalogue = Parse(bytes);
    if (!catalogue) return std::unexpected(file.string() + ": " + catalogue.error());
    return catalogue;
}

std::expected<MessageCatalogue, std::string> MessageCatalogue::Parse(std::string_view bytes) {
    if (bytes.size() < kHeaderBytes) return std::unexpected("too short for a catalogue");
    std::uint32_t magic = 0;
    std::memcpy(&magic, bytes.data(), 4);
    // The magic matches either as read or after swapping, and the second case means every word
    // must be swapped.
    if (magic != kMagic && std::byteswap(magic) != kMagic)
        return std::unexpected("not a compiled gettext catalogue");
    const Reader reader(bytes, magic != kMagic);
    // Major revisions other than 0 and 1 would change the layout.
    if (*reader.Word(4) >> 16 > 1) return std::unexpected("unknown catalogue revision");
    const std::uint32_t count = *reader.Word(8);
    const std::uint32_t originals = *reader.Word(12);
    const std::uint32_t translations = *reader.Word(16);

    MessageCatalogue catalogue;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto original = reader.String(originals, i);
        const auto translation = reader.String(translations, i);
        if (!original || !translation) return std::unexpected("string table out of bounds");
        if (original->empty()) continue;  // the header entry
        // For a repeated original, emplace keeps the first translation.
        catalogue.translations_.emplace(*original, *translation);
    }
    return catalogue;
}

std::optional<std::string_view> MessageCatalogue::Find(std::string_view original) const {
    const auto found = translations_.find(original);
    if (found == translations_.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

std::vector<std::string_view> MessageCatalogue::Originals() const {
    std::vector<std::string_view> originals;
    // The map orders by std::less, so the originals come out in byte order, not file order.
    for (const auto& [original, translation] : translations_) originals.push_back(original);
    return originals;
}

}  // namespace brinlo::linux_port
