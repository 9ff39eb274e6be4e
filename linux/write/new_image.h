// --create-image: a whole-disk image file that does not exist yet. It is
// written under no name (or a hidden one where the file system cannot do
// that) in the target's folder and takes its name only when every step
// has passed, so no stop, kill -9 included, leaves a file there that looks
// whole and is not.
#pragma once

#include <filesystem>

#include "linux/write/fresh_volume.h"

namespace brinlo::linux_port {

class NewImage final : public FreshVolume {
public:
    NewImage(std::string name, std::uint64_t bytes, std::string mbr_code)
        : FreshVolume(std::move(name), std::move(mbr_code)), bytes_(bytes) {}

    std::expected<void, std::string> Open() override;
    std::string Describe() const override;
    std::expected<void, std::string> Complete() override;
    std::string State() const override;
    void Finish() override;

private:
    std::uint64_t DiskBytes() const override { return bytes_; }
    std::expected<void, std::string> Create() override;

    std::uint64_t bytes_;
    std::filesystem::path hidden_;  // the fallback's name until it is renamed
    bool named_ = false;            // the image has its final name
};

}  // namespace brinlo::linux_port
