/*
 * Several writers fed by one reading of their files. Join lines a seat up on a File: the first
 * seat to reach a file number appends it, and the others must ask for the same path, identity and
 * size or lose their seat. NextShared hands each seat the published pieces in order and reads the
 * next piece itself when no other seat is reading. ReadPiece puts each piece in a contiguous
 * stretch of the ring that Reserve counts in `used_`. Release frees pieces and files once every
 * present seat is past them. A seat that leaves, fails or is stopped goes on through ReadAlone or
 * its own cursor.
 */
#include "linux/write/shared_reads.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "core/translation.h"
#include "linux/linux_texts.h"

namespace brinlo::linux_port {
namespace {

// What all writers share: a few pieces of a large file, or many small files.
constexpr std::size_t kRingBytes = 2 * 1024 * 1024;
// How often a writer that waits looks for a stop asked.
constexpr auto kStopLook = std::chrono::milliseconds(50);

// The translated stop message, as the error that ends a read.
std::unexpected<std::string> Stopped() {
    return std::unexpected(std::string(Tr(texts::kWriteStopped)));
}

}  // namespace

// Pulls pieces from a private cursor until it runs out; the first error from the source or from
// `take` ends the loop and is returned as it is.
std::expected<void, std::string> ReadAlone(const std::filesystem::path& source,
                                           const SourceIdentity& seen, std::uint64_t size,
                                           const TakePiece& take) {
    SourcePull pull(SourceCursor(source, seen, size));
    while (true) {
        auto piece = pull.Next();
        if (!piece) return std::unexpected(std::move(piece.error()));
        if (!*piece) return {};
        if (auto taken = take(**piece); !taken) return taken;
    }
}

// Each of the `seats` entries starts present, at file 0 and piece 0.
SharedReads::SharedReads(std::size_t seats) : seats_(seats) {}

std::expected<void, std::string> SharedReads::Read(std::size_t seat,
                                                   const std::filesystem::path& source,
                                                   const SourceIdentity& seen, std::uint64_t size,
                                                   const TakePiece& take, StopCheck stop) {
    std::unique_lock lock(mutex_);
    // Join fails when the seat is already gone or asks out of order; the lock is dropped before
    // reading alone so the other seats are not held up by this read.
    if (!Join(lock, seat, source, seen, size)) {
        lock.unlock();
        return ReadAlone(source, seen, size, take);
    }
    while (true) {
        auto piece = NextShared(lock, seat, stop);
        if (!piece) return std::unexpected(std::move(piece.error()));
        if (!*piece) return {};
        // `take` runs unlocked so that a slow writer does not block the others. The piece stays in
        // the ring meanwhile: the seat still holds it, and its next_piece still names it, so
        // Release cannot free it.
        lock.unlock();
        auto taken = take(**piece);
        lock.lock();
        if (!taken) {
            // A failed take gives up the seat while still locked, so what it held is released at
            // once.
            LeaveLocked(seat);
            return taken;
        }
    }
}

SourcePull SharedReads::Pull(std::size_t seat, const std::filesystem::path& source,
                             const SourceIdentity& seen, std::uint64_t size, StopCheck stop) {
    std::unique_lock lock(mutex_);
    // Outside the shared reads, the pull reads on its own from a fresh cursor.
    if (!Join(lock, seat, source, seen, size)) return SourcePull(SourceCursor(source, seen, size));
    return SourcePull(this, seat, stop);
}

bool SharedReads::Join(std::unique_lock<std::mutex>&, std::size_t seat,
                       const std::filesystem::path& source, const SourceIdentity& seen,
                       std::uint64_t size) {
    // Out of range, or left earlier.
    if (seat >= seats_.size() || !seats_[seat].present) return false;
    const std::uint64_t number = seats_[seat].next_file;
    // The first seat to reach this number appends the file; its pieces are numbered from the next
    // piece to be published. Example: first_piece_ 10 with 4 pieces kept gives first_piece 14.
    if (number == first_file_ + files_.size()) {
        files_.push_back(File{.cursor = SourceCursor(source, seen, size),
                              .first_piece = first_piece_ + pieces_.size(),
                              .pieces = 0,
                              .complete = false,
                              .error = {}});
    }
    if (files_[number - first_file_].cursor.Same(source, seen, size)) return true;
    // Not the others' order: this writer reads on its own from here.
    LeaveLocked(seat);
    return false;
}

std::expected<std::optional<SourcePiece>, std::string> SharedReads::NextShared(
    std::unique_lock<std::mutex>& lock, std::size_t seat, StopCheck stop) {
    const std::uint64_t number = seats_[seat].next_file;
    const auto fail = [&](std::string reason) {
        LeaveLocked(seat);
        return std::unexpected(std::move(reason));
    };
    Seat& own = seats_[seat];
    // The piece taken last time is let go only now, so its bytes stayed valid until the caller
    // asked for more.
    if (own.holding) {
        own.holding = false;
        ++own.next_piece;
        Release();
    }
    while (true) {
        // Kept while this seat is at it: nothing it has not taken is let go.
        File& file = files_[number - first_file_];
        if (own.next_piece < file.first_piece + file.pieces) {
            const Piece& held = pieces_[own.next_piece - first_piece_];
            own.holding = true;
            return SourcePiece{
                .bytes = std::span<const std::uint8_t>(ring_.data() + held.at, held.length),
                .zeros = held.zeros};
        }
        // All published pieces were taken and none will follow. The error is copied first because
        // Release may pop this File.
        if (file.complete) {
            std::string error = file.error;
            ++own.next_file;
            Release();
            if (!error.empty()) return fail(std::move(error));
            return std::nullopt;
        }
        if (stop != nullptr && stop()) return fail(Stopped().error());
        // With no other seat reading, this one reads the next piece and loops to hand it out;
        // otherwise it waits for that reader.
        if (!reading_) {
            std::string error;
            if (!ReadPiece(lock, number, stop, error)) return fail(std::move(error));
            continue;
        }
        // A bounded wait, so a stop is seen within kStopLook even when nothing changes.
        changed_.wait_for(lock, kStopLook);
    }
}

// The moved-from pull loses its reads, so its destructor cannot give up the seat twice.
SourcePull::SourcePull(SourcePull&& other) noexcept
    : reads_(std::exchange(other.reads_, nullptr)),
      seat_(other.seat_),
      stop_(other.stop_),
      done_(other.done_),
      alone_(std::move(other.alone_)) {}

// Dropped before its end, the pull gives up its seat, so the others no longer keep pieces for it.
SourcePull::~SourcePull() {
    if (reads_ != nullptr && !done_) reads_->Leave(seat_);
}

std::expected<std::optional<SourcePiece>, std::string> SourcePull::Next() {
    if (done_) return std::nullopt;
    if (reads_ != nullptr) {
        std::unique_lock lock(reads_->mutex_);
        auto piece = reads_->NextShared(lock, seat_, stop_);
        // Done, or given up by the error.
        if (!piece || !*piece) done_ = true;
        return piece;
    }
    if (alone_->done()) {
        done_ = true;
        return std::nullopt;
    }
    // One buffer per thread, grown to the largest Room asked for; a piece read here is valid only
    // until the next Next on this thread.
    thread_local std::vector<std::uint8_t> room;
    const std::size_t wanted = alone_->Room();
    if (room.size() < wanted) room.resize(wanted);
    auto piece = alone_->Next(std::span<std::uint8_t>(room.data(), wanted));
    if (!piece) {
        done_ = true;
        return std::unexpected(std::move(piece.error()));
    }
    return *piece;
}

bool SharedReads::ReadPiece(std::unique_lock<std::mutex>& lock, std::uint64_t number,
                            StopCheck stop, std::string& error) {
    // Set before the lock is dropped, so no second seat starts reading the same file meanwhile.
    reading_ = true;
    File& file = files_[number - first_file_];
    const std::size_t room = file.cursor.Room();
    std::size_t before = 0;
    std::size_t held = 0;
    std::optional<std::size_t> at;
    // The slowest writer frees room as it takes what it is behind on.
    while (true) {
        // Kept so that a failed read can undo the reservation's move of write_at_.
        before = write_at_;
        at = Reserve(room, held);
        if (at) break;
        if (stop != nullptr && stop()) {
            reading_ = false;
            changed_.notify_all();
            error = Stopped().error();
            return false;
        }
        changed_.wait_for(lock, kStopLook);
    }
    // The reserved stretch belongs to no published piece, so reading into it unlocked races with
    // nobody.
    lock.unlock();
    auto piece = file.cursor.Next(std::span<std::uint8_t>(ring_.data() + *at, room));
    lock.lock();
    reading_ = false;
    if (piece) {
        pieces_.push_back(
            Piece{.at = *at, .length = piece->bytes.size(), .held = held, .zeros = piece->zeros});
        ++file.pieces;
        file.complete = file.cursor.done();
    } else {
        // The source's fault is every writer's.
        used_ -= held;
        // The reservation is undone; with the ring empty, writing starts again from its front.
        write_at_ = used_ == 0 ? 0 : before;
        file.error = std::move(piece.error());
        file.complete = true;
    }
    changed_.notify_all();
    return true;
}

// Finds a contiguous stretch of the ring. When `bytes` do not fit before the end, the tail is
// skipped and charged to the piece. Example: a 2097152-byte ring, write_at_ 2000000 and 262144
// bytes give a skip of 97152, `at` 0 and held 359296.
std::optional<std::size_t> SharedReads::Reserve(std::size_t bytes, std::size_t& held) {
    if (ring_.empty()) ring_.resize(kRingBytes);
    std::size_t at = write_at_;
    std::size_t skip = 0;
    if (at + bytes > ring_.size()) {
        skip = ring_.size() - at;
        at = 0;
    }
    if (used_ + skip + bytes > ring_.size()) return std::nullopt;
    held = skip + bytes;
    used_ += held;
    // A stretch that ends exactly at the ring's end sends the next one to the front.
    write_at_ = at + bytes == ring_.size() ? 0 : at + bytes;
    return at;
}

void SharedReads::Leave(std::size_t seat) {
    const std::lock_guard lock(mutex_);
    // A seat already given up is left alone, so leaving twice does nothing.
    if (seat < seats_.size() && seats_[seat].present) LeaveLocked(seat);
}

void SharedReads::LeaveLocked(std::size_t seat) {
    seats_[seat].present = false;
    Release();
    changed_.notify_all();
}

// The slowest present seat sets the limits. With no seat present both stay at their maximum, and
// every piece and file goes.
void SharedReads::Release() {
    std::uint64_t piece = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t file = piece;
    for (const Seat& seat : seats_) {
        if (!seat.present) continue;
        piece = std::min(piece, seat.next_piece);
        file = std::min(file, seat.next_file);
    }
    bool freed = false;
    while (!pieces_.empty() && first_piece_ < piece) {
        used_ -= pieces_.front().held;
        pieces_.pop_front();
        ++first_piece_;
        freed = true;
    }
    // With nothing held, the next reservation starts at 0, so no tail needs skipping.
    if (used_ == 0) write_at_ = 0;
    while (!files_.empty() && first_file_ < file) {
        files_.pop_front();
        ++first_file_;
    }
    if (freed) changed_.notify_all();
}

}  // namespace brinlo::linux_port
