// An image file as the engine's block device in the tests (and a source
// file read at offsets): one open descriptor that this object owns.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "fat/block_device.h"

namespace brinlo::test {

class ImageFile final : public fat::BlockDevice {
public:
    enum class Mode { kRead, kWrite, kCreate };
    // The reason, with the file's name, when it cannot be opened.
    static std::expected<ImageFile, std::string> Open(const std::filesystem::path& image,
                                                      Mode mode = Mode::kRead);
    ImageFile(ImageFile&& other) noexcept;
    ImageFile& operator=(ImageFile&&) = delete;
    ~ImageFile() override;

    std::expected<void, std::string> ReadAt(std::uint64_t offset,
                                            std::span<std::uint8_t> out) const override;
    std::expected<void, std::string> WriteAt(std::uint64_t offset,
                                             std::span<const std::uint8_t> bytes) override;
    std::expected<std::uint64_t, std::string> Size() const override;
    std::expected<void, std::string> Sync() override;
    const std::string& Name() const override { return name_; }

    int fd() const { return fd_; }
    // Grows the file to `size` bytes, the new ones zeros; a larger file stays.
    std::expected<void, std::string> GrowTo(std::uint64_t size);

private:
    ImageFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    std::string Failed(const char* what, std::uint64_t offset) const;

    int fd_;
    std::string name_;
};

}  // namespace brinlo::test
