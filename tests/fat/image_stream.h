// A new volume written into an image file in the tests, front to back at
// the volume's offset. Zeros the engine leaves are holes where the file
// was grown for them, and so are a sparse source's holes, so images of
// terabytes stay small.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "fat/volume_stream.h"
#include "tests/fat/image_file.h"

namespace brinlo::test {

class ImageStream final : public fat::VolumeStream {
public:
    // For a volume from byte `start` to `end` of `image`, which grows to `end`.
    static std::expected<ImageStream, std::string> Open(ImageFile& image, std::uint64_t start,
                                                        std::uint64_t end);

    std::expected<void, std::string> Put(std::span<const std::uint8_t> bytes) override;
    std::expected<void, std::string> PutZeros(std::uint64_t count) override;
    std::expected<void, std::string> PutFile(
        const std::filesystem::path& source, const SourceIdentity& seen, std::uint64_t size,
        const std::function<void(std::uint64_t bytes)>& advance) override;
    std::expected<void, std::string> Finish() override { return image_->Sync(); }

private:
    ImageStream(ImageFile& image, std::uint64_t start, std::uint64_t zeros_from)
        : image_(&image), at_(start), zeros_from_(zeros_from) {}

    ImageFile* image_;
    std::uint64_t at_;
    std::uint64_t zeros_from_;  // the file's old end: beyond it all is zeros already
};

}  // namespace brinlo::test
