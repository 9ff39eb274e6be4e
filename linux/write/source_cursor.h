// One source file read piece by piece, with the checks of the copy: the
// file opened must be the one the walk saw, a small file is read in one
// call of a byte more than planned, a large one is checked for its size
// before and after, and its holes are told apart from its data.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "core/source_walk.h"
#include "linux/unique_fd.h"

namespace brinlo::linux_port {

// A stretch of a source file: its bytes, or `zeros` bytes of a hole.
struct SourcePiece {
    std::span<const std::uint8_t> bytes;
    std::uint64_t zeros = 0;
};

// Below this a file is one piece, read in one call of a byte more than
// planned, so growth shows without a stat.
inline constexpr std::uint64_t kSmallSourceFile = 64 * 1024;
// A larger file's pieces at most: the unit one reader hands the others.
inline constexpr std::uint64_t kSourcePieceBytes = 256 * 1024;

class SourceCursor {
public:
    SourceCursor(std::filesystem::path path, const SourceIdentity& seen, std::uint64_t size)
        : path_(std::move(path)), seen_(seen), size_(size) {}
    // The same for a file already opened and checked.
    SourceCursor(UniqueFd opened, std::filesystem::path path, std::uint64_t size)
        : path_(std::move(path)), size_(size), fd_(std::move(opened)) {}

    bool done() const { return done_; }
    // The room the next piece needs at most.
    std::size_t Room() const;
    // The next piece, its bytes read into `room`.
    std::expected<SourcePiece, std::string> Next(std::span<std::uint8_t> room);

private:
    std::uint64_t SizeNow() const;

    std::filesystem::path path_;
    SourceIdentity seen_;
    std::uint64_t size_;
    UniqueFd fd_;
    std::uint64_t at_ = 0;
    std::uint64_t data_end_ = 0;  // where the stretch of data at at_ ends
    bool started_ = false;
    bool done_ = false;
};

}  // namespace brinlo::linux_port
