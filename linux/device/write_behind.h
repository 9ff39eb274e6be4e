// Sends a long run of writes to the medium while it is being made, not
// all at the final sync, and keeps the page cache from filling with a
// volume that is written once: each stretch's write-back is started as
// the next one begins, and the one before is waited for and dropped from
// the cache. Failures are not lost: the final sync reports them.
#pragma once

#include <cstdint>
#include <vector>

namespace brinlo::linux_port {

class WriteBehind {
public:
    WriteBehind(int fd, std::uint64_t start)
        : fd_(fd), started_(start), waited_(start), end_(start) {}

    // Bytes [begin, end) were written. A write that does not go on from
    // the last one starts a new run; what the old one left goes with the
    // final sync.
    void Written(std::uint64_t begin, std::uint64_t end);
    // The same for a writer that only ever goes on.
    void Reached(std::uint64_t end) { Written(end_, end); }
    // Bytes [begin, end), written or to be written, stay in the cache
    // when their stretch is dropped: what the read-back after the writing
    // reads (the FAT, the folders) is then not read from the medium again.
    void Keep(std::uint64_t begin, std::uint64_t end);

private:
    // Drops [from, to) from the cache, but what is kept.
    void Drop(std::uint64_t from, std::uint64_t to);

    int fd_;
    std::uint64_t started_;  // write-back started up to here
    std::uint64_t waited_;   // and finished up to here
    std::uint64_t end_;      // where the last write ended
    // Ranges to keep not yet dropped around, in the order written.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> kept_;
};

}  // namespace brinlo::linux_port
