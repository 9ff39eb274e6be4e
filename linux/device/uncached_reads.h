// Reads of a target that bypass the page cache (O_DIRECT), for the
// comparison after the copies: large reads of file data should see what
// the medium holds, and not pay for filling the cache with a volume that
// is read once. Small ones (the FAT, folders, small files) go through the
// cache, whose read-ahead serves runs of them far better.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "fat/block_device.h"
#include "linux/unique_fd.h"

namespace brinlo::linux_port {

class UncachedReads final : public fat::BlockDevice {
public:
    // The file that `cached` has open, opened again for reading past the
    // cache; none where the file system does not allow that (tmpfs, for
    // one). `cached` must outlive the reads.
    static std::optional<UncachedReads> Open(const fat::BlockDevice& cached, int fd,
                                             const std::string& name);

    std::expected<void, std::string> ReadAt(std::uint64_t offset,
                                            std::span<std::uint8_t> out) const override;
    // Only for reading.
    std::expected<void, std::string> WriteAt(std::uint64_t offset,
                                             std::span<const std::uint8_t> bytes) override;
    std::expected<std::uint64_t, std::string> Size() const override;
    std::expected<void, std::string> Sync() override { return {}; }
    const std::string& Name() const override { return name_; }

private:
    struct FreeAligned {
        void operator()(std::uint8_t* bytes) const;
    };
    UncachedReads(const fat::BlockDevice& cached, UniqueFd fd, std::string name);
    std::expected<void, std::string> ReadDirect(std::uint64_t offset,
                                                std::span<std::uint8_t> out) const;

    const fat::BlockDevice* cached_;
    UniqueFd fd_;
    std::string name_;
    // Where the reads land first: the medium's blocks, aligned as O_DIRECT
    // asks, from which the caller's bytes are copied.
    std::unique_ptr<std::uint8_t, FreeAligned> bounce_;
};

}  // namespace brinlo::linux_port
