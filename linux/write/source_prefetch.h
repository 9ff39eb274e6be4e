// Small source files read ahead of the writer on a few threads, in the
// order the writer will want them: on a tree of many small files the
// opening, checking and reading of each costs more than writing its
// bytes, and the threads (and the disk, when the files are not cached)
// do that work while the writer writes. Each file is opened and checked
// against the walk as the writer would; what went wrong waits for the
// writer to reach that file.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/drive_layout.h"
#include "fat/volume_stream.h"

namespace brinlo::linux_port {

// Files below this are read ahead whole; larger ones stream as before.
inline constexpr std::uint64_t kReadAheadBelow = 64 * 1024;

class SourcePrefetch {
public:
    // Files under `largest` bytes are read ahead; `next` is asked under a
    // lock, one file after the other.
    SourcePrefetch(fat::NextUpcoming next, std::uint64_t largest);
    ~SourcePrefetch();
    SourcePrefetch(const SourcePrefetch&) = delete;
    SourcePrefetch& operator=(const SourcePrefetch&) = delete;

    // The bytes of the next file when it is `source` and was read ahead,
    // valid until the next call; else nothing, and the caller reads it.
    // Files listed but not asked for (an update leaves unchanged ones
    // alone) are passed over, a few dozen at most.
    using Taken = std::expected<std::span<const std::uint8_t>, std::string>;
    const Taken* Take(const std::filesystem::path& source);

    // The files of `layout` that have a source, in its order from entry
    // `from` on; each checked against the walk with `identity`, else
    // opened by its path alone.
    static std::unique_ptr<SourcePrefetch> ForLayout(const DriveLayout& layout, std::size_t from,
                                                     bool identity);

private:
    // Files go to the threads and back in batches, so that the locking
    // and waking is not paid for each file.
    struct Batch;
    // The folder of the files a thread last read, open.
    struct Folder;
    void Work();
    bool Fill(Batch& batch);
    void Read(Batch& batch, Folder& folder) const;
    Batch* Next();

    fat::NextUpcoming next_;
    std::uint64_t largest_;
    std::mutex mutex_;
    std::condition_variable ready_;  // a batch was read
    std::condition_variable free_;   // a batch was given back, or the end
    std::vector<Batch> batches_;
    std::uint64_t claimed_ = 0;  // batches handed to the threads
    std::uint64_t taken_ = 0;    // batches the writer took
    bool last_claimed_ = false;  // next_ said there is no more
    bool stopping_ = false;
    bool lost_ = false;         // the writer asked out of order: no more read-ahead
    Batch* current_ = nullptr;  // the writer's, outside the lock
    std::size_t at_ = 0;        // its next file
    std::vector<std::thread> threads_;
};

}  // namespace brinlo::linux_port
