// The planned source files' bytes in plan order, for one consumer or
// several: the writer of one target, the writers of several, or their
// comparisons after the copy. Each file is opened within its folder,
// checked against the walk and read once, on threads ahead of the
// consumers, and its pieces reach every consumer from one bounded store;
// what went wrong with a file waits for a consumer to reach it. A piece is
// kept until every consumer still at work has taken it, so the fastest
// runs at most the store ahead of the slowest. A consumer that stops,
// fails or asks for other files gives up its seat and reads on its own, so
// none holds up another's end.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/drive_layout.h"
#include "fat/volume_stream.h"
#include "linux/write/source_cursor.h"

namespace brinlo::linux_port {

using StopCheck = bool (*)();
using TakePiece = std::function<std::expected<void, std::string>(const SourcePiece&)>;

class SourceFeed;

// One file's pieces, from the feed or read alone; a piece stays valid
// until the next is asked for. Left before its end, it gives up its seat.
class SourcePull {
public:
    // `source` read here alone, with the same checks.
    static SourcePull Alone(const std::filesystem::path& source, const SourceIdentity& seen,
                            std::uint64_t size);
    SourcePull(SourcePull&& other) noexcept;
    SourcePull& operator=(SourcePull&&) = delete;
    ~SourcePull();

    // The next piece; nothing once the file is done.
    std::expected<std::optional<SourcePiece>, std::string> Next();

private:
    friend class SourceFeed;
    SourcePull(SourceFeed* feed, std::size_t seat, StopCheck stop, std::optional<SourcePiece> first,
               bool whole)
        : feed_(feed), seat_(seat), stop_(stop), first_(first), whole_(whole) {}
    explicit SourcePull(SourceCursor alone) : alone_(std::move(alone)) {}

    SourceFeed* feed_ = nullptr;
    std::size_t seat_ = 0;
    StopCheck stop_ = nullptr;
    // Taken with the file: its first piece, and whether that is all of it
    // (then nothing more is asked of the feed for this file).
    std::optional<SourcePiece> first_;
    bool whole_ = false;
    bool done_ = false;
    std::optional<SourceCursor> alone_;
};

class SourceFeed {
public:
    // For `consumers` that take the same files in the same order. One
    // consumer copies files of kSmallSourceFile and more itself (the
    // kernel does it faster); several take every file from here.
    explicit SourceFeed(std::size_t consumers);
    ~SourceFeed();
    SourceFeed(const SourceFeed&) = delete;
    SourceFeed& operator=(const SourceFeed&) = delete;

    // The files the consumer in `seat` will ask for, in that order; the
    // reading starts with the first seat that tells. `next` is asked under
    // a lock, one file after the other, until the seat tells nothing more.
    void Expect(std::size_t seat, fat::NextUpcoming next);
    // The pieces of `source` for the consumer in `seat`; nothing where the
    // consumer reads it itself (a file not fed, or out of the feed's order).
    // Files of the plan it does not ask for are passed over, a few dozen
    // at most.
    std::optional<SourcePull> Pull(std::size_t seat, const std::filesystem::path& source,
                                   std::uint64_t size, StopCheck stop);
    // The consumer in `seat` takes no more; what it held back goes on.
    void Leave(std::size_t seat);
    bool Shared() const { return consumers_ > 1; }
    // The bytes the store keeps now.
    std::size_t Held();

private:
    friend class SourcePull;
    struct Piece {
        // The bytes, in a block that holds a batch's files or one piece.
        std::shared_ptr<std::uint8_t[]> block;
        const std::uint8_t* bytes = nullptr;
        std::size_t length = 0;
        std::uint64_t zeros = 0;
        std::size_t room = 0;  // bytes held for it
        std::size_t left = 0;  // seats yet to take it
        bool pooled = false;   // its block is a large file's, used again
    };
    struct File {
        std::filesystem::path source;
        SourceIdentity seen;
        std::uint64_t size = 0;
        bool fed = true;
        std::vector<Piece> pieces;  // published so far
        bool complete = false;
        std::string error;  // why the file could not be read whole
    };
    struct Seat {
        bool present = true;
        bool holding = false;   // has its piece at next_piece in hand
        bool finished = false;  // took all of its file, let go at its next ask
        // Whole files read after it, in hand with it: the consumer takes
        // them without the lock, and they are let go with it. Only the
        // consumer's own thread touches these two.
        std::vector<const File*> ahead;
        std::size_t ahead_taken = 0;
        std::uint64_t next_file = 0;
        std::size_t next_piece = 0;
        fat::NextUpcoming next;   // the order it told
        std::uint64_t asked = 0;  // files `next` told so far
    };
    // The folder of the files a thread last read, open.
    struct Folder;
    // A small file a thread reads with others, outside the lock.
    struct Batch {
        File* file;
        std::uint64_t number;
        std::size_t room;
        std::uint8_t* into = nullptr;  // in the batch's block
        std::size_t length = 0;
        std::string error;
    };

    void Work();
    // The next planned file, told by a seat still at work; false at the end.
    bool Claim(std::unique_lock<std::mutex>& lock);
    void ReadSmall(Batch& one, Folder& folder) const;
    void Publish(Batch& one, const std::shared_ptr<std::uint8_t[]>& block);
    void ReadLarge(std::unique_lock<std::mutex>& lock, std::uint64_t number, Folder& folder);
    std::size_t Takers(std::uint64_t number) const;
    // Room given back to the store; the threads wake when half is free.
    void Free(std::size_t room);
    std::uint64_t Slowest() const;
    bool Told() const;
    std::expected<std::optional<SourcePiece>, std::string> NextPiece(std::size_t seat,
                                                                     StopCheck stop);
    // The seat's file let go: what it had not taken, then the file itself.
    void PassFile(Seat& seat);
    // The file a seat took whole let go, now that it asks again, with the
    // files it took in hand after it.
    void PassFinished(Seat& seat);
    // The whole files read after the seat's, taken in hand.
    void TakeInHand(Seat& seat);
    void Drop(Piece& piece);
    void LeaveLocked(std::size_t seat);
    void Release();

    std::size_t consumers_;
    std::uint64_t largest_;  // files from this size on are not fed
    std::size_t store_bytes_;
    std::mutex mutex_;
    std::condition_variable fed_;   // a piece or a file's end, for the consumers
    std::condition_variable room_;  // room freed, a seat moved or told, for the readers
    std::vector<Seat> seats_;
    std::deque<File> files_;
    std::uint64_t first_file_ = 0;
    std::uint64_t claimed_ = 0;  // files taken from the order
    bool ended_ = false;         // the order said there is no more
    bool stopping_ = false;
    std::size_t held_ = 0;  // bytes in pieces kept
    // Blocks of large files' pieces let go, for the next ones: their pages
    // stay mapped, so neither the memory nor its faults grow with the file.
    std::vector<std::shared_ptr<std::uint8_t[]>> spare_;
    std::vector<std::thread> threads_;
};

// Every piece of `pull` to `take`, in order.
std::expected<void, std::string> TakeAll(SourcePull& pull, const TakePiece& take);

// The files of `layout` that have a source, in its order from entry `from`
// on; each checked against the walk with `identity`, else opened by its
// path alone.
fat::NextUpcoming LayoutFiles(const DriveLayout& layout, std::size_t from, bool identity);

// A consumer's seat at a feed.
struct FeedSeat {
    std::shared_ptr<SourceFeed> feed;
    std::size_t seat = 0;
};

// A seat held by one consumer, given up when the consumer goes.
class HeldSeat {
public:
    HeldSeat() = default;
    explicit HeldSeat(FeedSeat seat) : seat_(std::move(seat)) {}
    // A feed for one consumer alone.
    static HeldSeat Alone() { return HeldSeat(FeedSeat{std::make_shared<SourceFeed>(1), 0}); }
    HeldSeat(HeldSeat&& other) noexcept : seat_(std::exchange(other.seat_, {})) {}
    HeldSeat& operator=(HeldSeat&& other) noexcept {
        if (this != &other) {
            Leave();
            seat_ = std::exchange(other.seat_, {});
        }
        return *this;
    }
    HeldSeat(const HeldSeat&) = delete;
    HeldSeat& operator=(const HeldSeat&) = delete;
    ~HeldSeat() { Leave(); }

    explicit operator bool() const { return seat_.feed != nullptr; }
    // Several consumers take from the feed: it carries every file.
    bool Shared() const { return seat_.feed && seat_.feed->Shared(); }
    void Expect(fat::NextUpcoming next) {
        if (seat_.feed) seat_.feed->Expect(seat_.seat, std::move(next));
    }
    std::optional<SourcePull> Pull(const std::filesystem::path& source, std::uint64_t size,
                                   StopCheck stop) {
        if (!seat_.feed) return std::nullopt;
        return seat_.feed->Pull(seat_.seat, source, size, stop);
    }
    // The pieces of `source`, from the feed or else read alone.
    SourcePull PullAny(const std::filesystem::path& source, const SourceIdentity& seen,
                       std::uint64_t size, StopCheck stop) {
        if (auto pull = Pull(source, size, stop)) return std::move(*pull);
        return SourcePull::Alone(source, seen, size);
    }
    // Exactly `size` bytes of `source`, piece by piece to `take`.
    std::expected<void, std::string> Read(const std::filesystem::path& source,
                                          const SourceIdentity& seen, std::uint64_t size,
                                          const TakePiece& take, StopCheck stop);
    void Leave() {
        if (seat_.feed) seat_.feed->Leave(seat_.seat);
        seat_.feed.reset();
    }

private:
    FeedSeat seat_;
};

}  // namespace brinlo::linux_port
