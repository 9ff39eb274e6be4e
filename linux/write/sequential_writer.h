// Writes a new volume to a file or device from front to back through one
// large buffer, and starts the kernel's writeback behind itself so that the
// sync at the end has little left to do. Source files come from the
// source feed; those it leaves to the writer are copied by the kernel where
// it can, holes staying holes.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fat/volume_stream.h"
#include "linux/device/write_behind.h"
#include "linux/write/source_feed.h"

namespace brinlo::linux_port {

class SequentialWriter final : public fat::VolumeStream {
public:
    // Asked between chunks and between files; true ends the writing with
    // an error, within one chunk (a few MiB) of the request.
    using StopCheck = bool (*)();

    // For a volume from byte `start` to `end` of `fd`: an image file grows
    // to `end`, a device must reach it. On a regular file long runs of zeros
    // become holes and the kernel may copy from other files itself. With a
    // seat at a feed several writers share, files come from there, through
    // a smaller buffer; else from a feed of its own.
    static std::expected<SequentialWriter, std::string> Open(int fd, std::uint64_t start,
                                                             std::uint64_t end,
                                                             StopCheck stop = nullptr,
                                                             HeldSeat feed = {});

    std::uint64_t position() const { return flushed_ + fill_; }

    std::expected<void, std::string> Put(std::span<const std::uint8_t> bytes) override;
    std::expected<void, std::string> PutZeros(std::uint64_t count) override;
    std::expected<void, std::string> PutFile(
        const std::filesystem::path& source, const SourceIdentity& seen, std::uint64_t size,
        const std::function<void(std::uint64_t bytes)>& advance) override;

    // The files to come, told to the feed.
    void ReadAhead(fat::NextUpcoming next) override;

    // Free room at the end of the buffer to read into; Commit what was put
    // there.
    std::expected<std::span<std::uint8_t>, std::string> Space();
    void Commit(std::size_t bytes) { fill_ += bytes; }

    // Up to `count` bytes of `source` from `from`, copied by the kernel.
    // 0 when it cannot copy here (the caller then reads) or the source ends.
    std::expected<std::uint64_t, std::string> CopyFrom(int source, std::uint64_t from,
                                                       std::uint64_t count);

    // Everything written out and on the medium.
    std::expected<void, std::string> Finish() override;

private:
    SequentialWriter(int fd, std::uint64_t start, bool regular_file, StopCheck stop, HeldSeat feed);
    std::expected<void, std::string> CheckStop() const;
    // Bytes into the buffer, as Put without keeping them cached.
    std::expected<void, std::string> Append(std::span<const std::uint8_t> bytes);
    std::expected<void, std::string> PutSmallFile(
        const std::filesystem::path& path, int source, std::uint64_t size,
        const std::function<void(std::uint64_t)>& advance);
    std::expected<void, std::string> Flush();
    std::expected<void, std::string> PutPulled(SourcePull& pull,
                                               const std::function<void(std::uint64_t)>& advance);
    // `bytes` to the medium where the buffer's bytes go.
    std::expected<void, std::string> WriteOut(std::span<const std::uint8_t> bytes);
    // `bytes` straight to the medium, after what the buffer holds.
    std::expected<void, std::string> WriteThrough(std::span<const std::uint8_t> bytes);
    std::string WriteError(std::uint64_t offset, int error) const;

    int fd_;
    StopCheck stop_;
    bool punch_holes_;
    bool kernel_copy_;
    std::vector<std::uint8_t> buffer_;
    std::size_t fill_ = 0;
    std::uint64_t flushed_;  // where the buffer's first byte goes
    WriteBehind behind_;
    bool own_feed_;  // the feed is this writer's alone
    HeldSeat feed_;
};

}  // namespace brinlo::linux_port
