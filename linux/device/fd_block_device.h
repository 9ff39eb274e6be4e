// A file or block device as the FAT engine reads and writes it, through
// one open descriptor that this object owns.
#pragma once

#include <expected>
#include <string>

#include "fat/block_device.h"
#include "linux/unique_fd.h"
#include "linux/device/write_behind.h"

namespace brinlo::linux_port {

class FdBlockDevice final : public fat::BlockDevice {
public:
    // `name` is how the user knows it, for messages.
    FdBlockDevice(UniqueFd fd, std::string name)
        : fd_(std::move(fd)), name_(std::move(name)), behind_(fd_.get(), 0) {}

    // Opens `path` for reading (and writing when asked); the refusal names
    // it with the system's reason. A path that is neither a regular file
    // nor a block device is refused.
    static std::expected<FdBlockDevice, std::string> Open(const std::string& path, bool writable);

    std::expected<void, std::string> ReadAt(std::uint64_t offset,
                                            std::span<std::uint8_t> out) const override;
    std::expected<void, std::string> WriteAt(std::uint64_t offset,
                                             std::span<const std::uint8_t> bytes) override;
    std::expected<std::uint64_t, std::string> Size() const override;
    std::expected<void, std::string> Sync() override;
    const std::string& Name() const override { return name_; }

    int fd() const { return fd_.get(); }

private:
    UniqueFd fd_;
    std::string name_;
    // Runs of writes, as the data of an update comes, go out as they are made.
    WriteBehind behind_;
};

}  // namespace brinlo::linux_port
