#include "linux/write/source_feed.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "core/translation.h"
#include "linux/linux_texts.h"
#include "linux/write/source_files.h"

namespace brinlo::linux_port {
namespace {

// Enough threads to keep the disk's queue busy with small files.
constexpr unsigned kThreads = 2;
// What is kept ahead: for one consumer a few dozen small files; for
// several, a few pieces of a large file, or many small files.
constexpr std::size_t kStoreBytes = 256 * 1024;
constexpr std::size_t kSharedStoreBytes = 2 * 1024 * 1024;
// Files read ahead at most, so that empty ones do not pile up either.
constexpr std::uint64_t kFilesAhead = 256;
// Small files go to a thread and back in batches, so that the locking and
// waking is not paid for each file.
constexpr std::size_t kBatchFiles = 16;
constexpr std::size_t kBatchBytes = 64 * 1024;
// Whole files a consumer takes in hand at once, without the lock after.
constexpr std::size_t kInHand = 16;
// Files passed over before a consumer is taken to ask in another order.
constexpr std::size_t kPassedOverMost = 64;
// How often a consumer that waits looks for a stop asked.
constexpr auto kStopLook = std::chrono::milliseconds(50);

// The lock is held for short stretches: trying a while spares the
// consumer and the threads a sleep and a wake each.
constexpr int kLockTries = 200;

void SpinLock(std::unique_lock<std::mutex>& lock) {
    for (int i = 0; i < kLockTries; ++i) {
        if (lock.try_lock()) return;
    }
    lock.lock();
}

std::unique_lock<std::mutex> Locked(std::mutex& mutex) {
    std::unique_lock lock(mutex, std::defer_lock);
    SpinLock(lock);
    return lock;
}

std::unexpected<std::string> Stopped() {
    return std::unexpected(std::string(Tr(texts::kWriteStopped)));
}

}  // namespace

struct SourceFeed::Folder {
    std::string path;
    UniqueFd fd;

    // `source` opened within its folder, which is opened when it is not the
    // last one; by its whole path where the folder cannot be opened.
    std::expected<UniqueFd, std::string> Open(const std::filesystem::path& source,
                                              const SourceIdentity& seen) {
        const std::string& whole = source.native();
        const std::size_t slash = whole.rfind('/');
        if (slash == std::string::npos || slash + 1 == whole.size()) {
            return OpenSource(source, seen);
        }
        const std::string_view parent(whole.data(), slash == 0 ? 1 : slash);
        if (!fd || path != parent) {
            path.assign(parent);
            fd.reset(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
        if (!fd) return OpenSource(source, seen);
        return OpenSourceAt(fd.get(), whole.c_str() + slash + 1, source, seen);
    }
};

SourceFeed::SourceFeed(std::size_t consumers)
    : consumers_(consumers),
      largest_(consumers > 1 ? std::numeric_limits<std::uint64_t>::max() : kSmallSourceFile),
      store_bytes_(consumers > 1 ? kSharedStoreBytes : kStoreBytes),
      seats_(consumers) {}

SourceFeed::~SourceFeed() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    room_.notify_all();
    fed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void SourceFeed::Expect(std::size_t seat, fat::NextUpcoming next) {
    const std::lock_guard lock(mutex_);
    if (seat >= seats_.size() || !seats_[seat].present) return;
    seats_[seat].next = std::move(next);
    if (seats_[seat].next && threads_.empty()) {
        // Signals stay with the threads that ask for stops.
        sigset_t all;
        sigset_t before;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &before);
        for (unsigned i = 0; i < kThreads; ++i) threads_.emplace_back([this] { Work(); });
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    room_.notify_all();
    fed_.notify_all();
}

bool SourceFeed::Told() const {
    return std::any_of(seats_.begin(), seats_.end(),
                       [](const Seat& seat) { return seat.present && seat.next; });
}

std::uint64_t SourceFeed::Slowest() const {
    std::uint64_t slowest = claimed_;
    for (const Seat& seat : seats_) {
        if (seat.present) slowest = std::min(slowest, seat.next_file);
    }
    return slowest;
}

void SourceFeed::Work() {
    Folder folder;
    std::vector<Batch> batch;
    std::unique_lock lock = Locked(mutex_);
    while (true) {
        // The threads wake when half the store is free again, or a
        // consumer waits for what is not read yet.
        room_.wait(lock, [&] {
            if (stopping_ || ended_) return true;
            const std::uint64_t slowest = Slowest();
            return Told() && claimed_ - slowest < kFilesAhead &&
                   (held_ <= store_bytes_ / 2 || claimed_ == slowest);
        });
        if (stopping_ || ended_) return;
        // Small files, up to a batch; a large one ends it and is read alone.
        batch.clear();
        const std::size_t bytes =
            std::min(kBatchBytes, store_bytes_ - std::min(held_, store_bytes_));
        std::size_t reserved = 0;
        std::optional<std::uint64_t> large;
        const std::uint64_t before = claimed_;
        while (batch.size() < kBatchFiles && claimed_ - Slowest() < kFilesAhead) {
            if (!Claim(lock)) {
                ended_ = true;
                fed_.notify_all();
                room_.notify_all();
                break;
            }
            File& file = files_.back();
            if (!file.fed) continue;
            if (file.size >= kSmallSourceFile) {
                large = claimed_ - 1;
                break;
            }
            batch.push_back(Batch{.file = &file,
                                  .number = claimed_ - 1,
                                  .room = static_cast<std::size_t>(file.size + 1),
                                  .into = nullptr,
                                  .length = 0,
                                  .error = {}});
            reserved += batch.back().room;
            if (reserved >= bytes) break;
        }
        held_ += reserved;
        // Files not fed are known to be so at once.
        if (claimed_ > before) fed_.notify_all();
        lock.unlock();
        // One block for the batch, let go with its last file.
        std::shared_ptr<std::uint8_t[]> block;
        if (reserved > 0) block = std::make_shared_for_overwrite<std::uint8_t[]>(reserved);
        std::size_t at = 0;
        for (Batch& one : batch) {
            one.into = block.get() + at;
            at += one.room;
            ReadSmall(one, folder);
        }
        SpinLock(lock);
        if (!batch.empty()) {
            for (Batch& one : batch) Publish(one, block);
            // Woken outside the lock, a consumer does not wait for it again.
            lock.unlock();
            fed_.notify_all();
            SpinLock(lock);
        }
        if (large) ReadLarge(lock, *large, folder);
    }
}

// Another seat's order is the same: it is asked past what was taken.
bool SourceFeed::Claim(std::unique_lock<std::mutex>&) {
    const auto told = std::find_if(seats_.begin(), seats_.end(),
                                   [](const Seat& seat) { return seat.present && seat.next; });
    Seat& seat = *told;
    fat::UpcomingFile upcoming;
    for (; seat.asked < claimed_; ++seat.asked) {
        if (!seat.next(upcoming)) return false;
    }
    if (!seat.next(upcoming)) return false;
    ++seat.asked;
    File& file = files_.emplace_back();
    file.source = std::move(upcoming.source);
    file.seen = upcoming.seen;
    file.size = upcoming.size;
    file.fed = file.size < largest_;
    file.complete = !file.fed;
    ++claimed_;
    return true;
}

// A small file in one piece, as the consumer would read it; outside the lock.
void SourceFeed::ReadSmall(Batch& one, Folder& folder) const {
    auto opened = folder.Open(one.file->source, one.file->seen);
    if (!opened) {
        one.error = std::move(opened.error());
        return;
    }
    SourceCursor cursor(std::move(*opened), one.file->source, one.file->size);
    auto piece = cursor.Next(std::span<std::uint8_t>(one.into, one.room));
    if (!piece) {
        one.error = std::move(piece.error());
        return;
    }
    one.length = piece->bytes.size();
}

// Each consumer not past the file is to take it; none left, it is let go.
std::size_t SourceFeed::Takers(std::uint64_t number) const {
    return static_cast<std::size_t>(
        std::count_if(seats_.begin(), seats_.end(),
                      [&](const Seat& seat) { return seat.present && seat.next_file <= number; }));
}

void SourceFeed::Publish(Batch& one, const std::shared_ptr<std::uint8_t[]>& block) {
    File& file = *one.file;
    file.complete = true;
    const std::size_t left = Takers(one.number);
    if (!one.error.empty() || left == 0) {
        Free(one.room);
        file.error = std::move(one.error);
        return;
    }
    file.pieces.push_back(Piece{.block = block,
                                .bytes = one.into,
                                .length = one.length,
                                .zeros = 0,
                                .room = one.room,
                                .left = left,
                                .pooled = false});
}

void SourceFeed::Free(std::size_t room) {
    const bool was_full = held_ > store_bytes_ / 2;
    held_ -= room;
    if (was_full && held_ <= store_bytes_ / 2) room_.notify_all();
}

// A large file piece by piece into the store; a file that every consumer
// passed over is left.
void SourceFeed::ReadLarge(std::unique_lock<std::mutex>& lock, std::uint64_t number,
                           Folder& folder) {
    File& file = files_[number - first_file_];
    const auto end = [&](std::string error) {
        file.error = std::move(error);
        file.complete = true;
        fed_.notify_all();
    };
    lock.unlock();
    auto opened = folder.Open(file.source, file.seen);
    SpinLock(lock);
    if (!opened) return end(std::move(opened.error()));
    SourceCursor cursor(std::move(*opened), file.source, file.size);
    while (!cursor.done()) {
        const std::size_t room = cursor.Room();
        // When every consumer took all there is of it, the next piece is
        // read whatever the store holds: what fills it comes after.
        room_.wait(lock, [&] {
            const std::uint64_t slowest = Slowest();
            return stopping_ || held_ + room <= store_bytes_ || slowest > number ||
                   (slowest == number &&
                    std::none_of(seats_.begin(), seats_.end(), [&](const Seat& seat) {
                        return seat.present && seat.next_file == number &&
                               seat.next_piece < file.pieces.size();
                    }));
        });
        if (stopping_ || Slowest() > number) return end({});
        held_ += room;
        std::shared_ptr<std::uint8_t[]> bytes;
        if (!spare_.empty()) {
            bytes = std::move(spare_.back());
            spare_.pop_back();
        }
        lock.unlock();
        if (!bytes) bytes = std::make_shared_for_overwrite<std::uint8_t[]>(kSourcePieceBytes);
        auto piece = cursor.Next(std::span<std::uint8_t>(bytes.get(), room));
        SpinLock(lock);
        if (!piece) {
            Free(room);
            return end(std::move(piece.error()));
        }
        const std::size_t left = Takers(number);
        if (left == 0) {
            Free(room);
            return end({});
        }
        std::uint8_t* const data = bytes.get();
        file.pieces.push_back(Piece{.block = std::move(bytes),
                                    .bytes = data,
                                    .length = piece->bytes.size(),
                                    .zeros = piece->zeros,
                                    .room = room,
                                    .left = left,
                                    .pooled = true});
        file.complete = cursor.done();
        fed_.notify_all();
    }
}

std::optional<SourcePull> SourceFeed::Pull(std::size_t seat, const std::filesystem::path& source,
                                           std::uint64_t size, StopCheck stop) {
    if (seat < seats_.size()) {
        Seat& own = seats_[seat];
        if (own.ahead_taken < own.ahead.size()) {
            const File& file = *own.ahead[own.ahead_taken];
            if (file.source.native() == source.native() && file.size == size) {
                ++own.ahead_taken;
                const Piece& piece = file.pieces.front();
                return SourcePull(
                    this, seat, stop,
                    SourcePiece{.bytes = std::span<const std::uint8_t>(piece.bytes, piece.length),
                                .zeros = piece.zeros},
                    true);
            }
        }
    }
    std::unique_lock lock = Locked(mutex_);
    if (seat >= seats_.size() || !seats_[seat].present) return std::nullopt;
    Seat& own = seats_[seat];
    PassFinished(own);
    for (std::size_t passed = 0;; ++passed) {
        while (own.next_file >= claimed_) {
            if (ended_ || stopping_) {
                // Not a file of the order: this consumer reads on its own from here.
                LeaveLocked(seat);
                return std::nullopt;
            }
            if (!Told() || (stop != nullptr && stop())) return std::nullopt;
            room_.notify_all();
            fed_.wait_for(lock, kStopLook);
        }
        const File& file = files_[own.next_file - first_file_];
        if (file.source.native() == source.native() && file.size == size) {
            if (!file.fed) {
                PassFile(own);
                return std::nullopt;
            }
            if (file.pieces.empty()) return SourcePull(this, seat, stop, std::nullopt, false);
            // The first piece taken now, and a file of one piece whole: the
            // file is let go when the consumer asks for the next.
            const Piece& piece = file.pieces.front();
            own.holding = true;
            own.finished = file.complete && file.pieces.size() == 1;
            if (own.finished) TakeInHand(own);
            return SourcePull(
                this, seat, stop,
                SourcePiece{.bytes = std::span<const std::uint8_t>(piece.bytes, piece.length),
                            .zeros = piece.zeros},
                own.finished);
        }
        if (passed == kPassedOverMost) {
            LeaveLocked(seat);
            return std::nullopt;
        }
        PassFile(own);
    }
}

std::expected<std::optional<SourcePiece>, std::string> SourceFeed::NextPiece(std::size_t seat,
                                                                             StopCheck stop) {
    std::unique_lock lock = Locked(mutex_);
    Seat& own = seats_[seat];
    if (!own.present) return Stopped();
    File& file = files_[own.next_file - first_file_];
    if (own.holding) {
        own.holding = false;
        Drop(file.pieces[own.next_piece++]);
    }
    while (true) {
        if (own.next_piece < file.pieces.size()) {
            own.holding = true;
            const Piece& piece = file.pieces[own.next_piece];
            return SourcePiece{.bytes = std::span<const std::uint8_t>(piece.bytes, piece.length),
                               .zeros = piece.zeros};
        }
        if (file.complete) {
            if (!file.error.empty()) {
                // The source's fault is every consumer's.
                std::string error = file.error;
                LeaveLocked(seat);
                return std::unexpected(std::move(error));
            }
            PassFile(own);
            return std::nullopt;
        }
        if (stop != nullptr && stop()) {
            LeaveLocked(seat);
            return Stopped();
        }
        // A large file's thread may wait for this consumer to need it.
        if (file.size >= kSmallSourceFile) room_.notify_all();
        fed_.wait_for(lock, kStopLook);
    }
}

void SourceFeed::Drop(Piece& piece) {
    if (--piece.left > 0) return;
    Free(piece.room);
    if (piece.pooled && spare_.size() < store_bytes_ / kSourcePieceBytes + kThreads) {
        spare_.push_back(std::move(piece.block));
    }
    piece.block.reset();
}

void SourceFeed::TakeInHand(Seat& seat) {
    for (std::uint64_t number = seat.next_file + 1;
         number < claimed_ && seat.ahead.size() < kInHand; ++number) {
        const File& file = files_[number - first_file_];
        if (!file.complete || !file.fed || !file.error.empty() || file.pieces.size() != 1) break;
        seat.ahead.push_back(&file);
    }
}

void SourceFeed::PassFinished(Seat& seat) {
    if (!seat.finished) return;
    seat.finished = false;
    PassFile(seat);
    for (std::size_t i = 0; i < seat.ahead_taken; ++i) PassFile(seat);
    seat.ahead.clear();
    seat.ahead_taken = 0;
}

void SourceFeed::PassFile(Seat& seat) {
    File& file = files_[seat.next_file - first_file_];
    for (std::size_t i = seat.next_piece; i < file.pieces.size(); ++i) Drop(file.pieces[i]);
    ++seat.next_file;
    seat.next_piece = 0;
    seat.holding = false;
    Release();
    // Half the files ahead taken: the threads go on.
    if (claimed_ - Slowest() == kFilesAhead / 2) room_.notify_all();
}

std::size_t SourceFeed::Held() {
    const std::lock_guard lock(mutex_);
    return held_;
}

void SourceFeed::Leave(std::size_t seat) {
    const std::lock_guard lock(mutex_);
    if (seat < seats_.size()) LeaveLocked(seat);
}

void SourceFeed::LeaveLocked(std::size_t seat) {
    Seat& own = seats_[seat];
    if (!own.present) return;
    // What it would have taken of the files read ahead.
    for (std::uint64_t number = own.next_file; number < claimed_; ++number) {
        File& file = files_[number - first_file_];
        const std::size_t from = number == own.next_file ? own.next_piece : 0;
        for (std::size_t i = from; i < file.pieces.size(); ++i) Drop(file.pieces[i]);
    }
    own.present = false;
    own.next = nullptr;
    own.finished = false;
    own.ahead.clear();
    own.ahead_taken = 0;
    if (std::none_of(seats_.begin(), seats_.end(), [](const Seat& s) { return s.present; })) {
        stopping_ = true;
    }
    Release();
    room_.notify_all();
    fed_.notify_all();
}

// Files every consumer is done with are forgotten, once no thread reads them.
void SourceFeed::Release() {
    const std::uint64_t slowest = Slowest();
    while (!files_.empty() && first_file_ < slowest && files_.front().complete) {
        files_.pop_front();
        ++first_file_;
    }
}

SourcePull SourcePull::Alone(const std::filesystem::path& source, const SourceIdentity& seen,
                             std::uint64_t size) {
    return SourcePull(SourceCursor(source, seen, size));
}

SourcePull::SourcePull(SourcePull&& other) noexcept
    : feed_(std::exchange(other.feed_, nullptr)),
      seat_(other.seat_),
      stop_(other.stop_),
      first_(other.first_),
      whole_(other.whole_),
      done_(other.done_),
      alone_(std::move(other.alone_)) {}

SourcePull::~SourcePull() {
    if (feed_ != nullptr && !done_) feed_->Leave(seat_);
}

std::expected<std::optional<SourcePiece>, std::string> SourcePull::Next() {
    if (done_) return std::nullopt;
    if (feed_ != nullptr) {
        if (first_) return *std::exchange(first_, std::nullopt);
        if (whole_) {
            done_ = true;
            return std::nullopt;
        }
        auto piece = feed_->NextPiece(seat_, stop_);
        // Done, or given up by the error.
        if (!piece || !*piece) done_ = true;
        return piece;
    }
    if (alone_->done()) {
        done_ = true;
        return std::nullopt;
    }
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

std::expected<void, std::string> HeldSeat::Read(const std::filesystem::path& source,
                                                const SourceIdentity& seen, std::uint64_t size,
                                                const TakePiece& take, StopCheck stop) {
    SourcePull pull = PullAny(source, seen, size, stop);
    return TakeAll(pull, take);
}

std::expected<void, std::string> TakeAll(SourcePull& pull, const TakePiece& take) {
    while (true) {
        auto piece = pull.Next();
        if (!piece) return std::unexpected(std::move(piece.error()));
        if (!*piece) return {};
        if (auto taken = take(**piece); !taken) return taken;
    }
}

fat::NextUpcoming LayoutFiles(const DriveLayout& layout, std::size_t from, bool identity) {
    return [&layout, at = from, identity](fat::UpcomingFile& upcoming) mutable {
        const std::vector<DriveEntry>& entries = layout.entries;
        while (at < entries.size() && (entries[at].folder || entries[at].source_tail.empty())) {
            ++at;
        }
        if (at == entries.size()) return false;
        const DriveEntry& entry = entries[at++];
        upcoming = {layout.SourceOf(entry), identity ? entry.identity : SourceIdentity{},
                    entry.size};
        return true;
    };
}

}  // namespace brinlo::linux_port
