// Several targets written from one source: each file is read once, by
// whichever target's writer reaches it first, and its bytes reach every
// writer from one bounded buffer. The writers run side by side; a piece is
// kept until every writer still at work has taken it, so the fastest runs
// at most the buffer ahead of the slowest. A writer that stops, fails or
// asks for other files than the others gives up its seat and reads on its
// own, so no target holds up another's end.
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
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/source_walk.h"
#include "linux/source_pieces.h"
#include "linux/write/source_cursor.h"

namespace brinlo::linux_port {

using TakePiece = std::function<std::expected<void, std::string>(const SourcePiece&)>;

class SharedReads;

// One file's pieces pulled one at a time, from the shared reads or read
// alone; a piece stays valid until the next is asked for. Left before its
// end, it gives up its seat: the others do not wait for what it skipped.
class SourcePull final : public PieceSource {
public:
    SourcePull(SourcePull&& other) noexcept;
    SourcePull& operator=(SourcePull&&) = delete;
    ~SourcePull() override;

    std::expected<std::optional<SourcePiece>, std::string> Next() override;

private:
    friend class SharedReads;
    friend std::expected<void, std::string> ReadAlone(const std::filesystem::path& source,
                                                      const SourceIdentity& seen,
                                                      std::uint64_t size, const TakePiece& take);
    SourcePull(SharedReads* reads, std::size_t seat, bool (*stop)())
        : reads_(reads), seat_(seat), stop_(stop) {}
    explicit SourcePull(SourceCursor alone) : alone_(std::move(alone)) {}

    SharedReads* reads_ = nullptr;
    std::size_t seat_ = 0;
    bool (*stop_)() = nullptr;
    bool done_ = false;
    std::optional<SourceCursor> alone_;
};

class SharedReads {
public:
    using StopCheck = bool (*)();

    // For `seats` writers that take the same files in the same order.
    explicit SharedReads(std::size_t seats);

    // Exactly `size` bytes of `source`, piece by piece to `take`, for the
    // writer in `seat`: read here, or taken from what another read. Any
    // error gives up the seat.
    std::expected<void, std::string> Read(std::size_t seat, const std::filesystem::path& source,
                                          const SourceIdentity& seen, std::uint64_t size,
                                          const TakePiece& take, StopCheck stop);
    // The same, pulled piece by piece.
    SourcePull Pull(std::size_t seat, const std::filesystem::path& source,
                    const SourceIdentity& seen, std::uint64_t size, StopCheck stop);
    // The writer in `seat` takes no more; what it held back goes on.
    void Leave(std::size_t seat);

private:
    friend class SourcePull;
    struct File {
        SourceCursor cursor;
        std::uint64_t first_piece;
        std::uint64_t pieces = 0;  // published so far
        bool complete = false;
        std::string error;  // why the file could not be read whole
    };
    struct Piece {
        std::size_t at;      // in the ring
        std::size_t length;  // bytes
        std::size_t held;    // ring bytes it holds, with what was skipped
        std::uint64_t zeros;
    };
    struct Seat {
        bool present = true;
        bool holding = false;  // has the piece at next_piece in hand
        std::uint64_t next_piece = 0;
        std::uint64_t next_file = 0;
    };

    // Whether `seat` takes `source` with the others; a seat asking for
    // another file than theirs is given up.
    bool Join(std::unique_lock<std::mutex>& lock, std::size_t seat,
              const std::filesystem::path& source, const SourceIdentity& seen, std::uint64_t size);
    // The seat's next piece of its file, the one in hand let go; nothing
    // when the file is done. Any error gives up the seat.
    std::expected<std::optional<SourcePiece>, std::string> NextShared(
        std::unique_lock<std::mutex>& lock, std::size_t seat, StopCheck stop);
    // Reads the next piece of `file` into the ring; false with `error` set
    // when the reading stopped before.
    bool ReadPiece(std::unique_lock<std::mutex>& lock, std::uint64_t file, StopCheck stop,
                   std::string& error);
    std::optional<std::size_t> Reserve(std::size_t bytes, std::size_t& held);
    void LeaveLocked(std::size_t seat);
    void Release();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Seat> seats_;
    std::deque<File> files_;
    std::uint64_t first_file_ = 0;
    std::deque<Piece> pieces_;
    std::uint64_t first_piece_ = 0;
    bool reading_ = false;  // one seat reads at a time
    std::vector<std::uint8_t> ring_;
    std::size_t write_at_ = 0;
    std::size_t used_ = 0;
};

// Exactly `size` bytes of `source` piece by piece to `take`, read here alone.
std::expected<void, std::string> ReadAlone(const std::filesystem::path& source,
                                           const SourceIdentity& seen, std::uint64_t size,
                                           const TakePiece& take);

// A writer's seat at the shared reads; none where one target is written.
struct SharedSeat {
    std::shared_ptr<SharedReads> reads;
    std::size_t seat = 0;
};

// A seat held by one writer, given up when the writer goes.
class HeldSeat {
public:
    HeldSeat() = default;
    explicit HeldSeat(SharedSeat seat) : seat_(std::move(seat)) {}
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

    explicit operator bool() const { return seat_.reads != nullptr; }
    std::expected<void, std::string> Read(const std::filesystem::path& source,
                                          const SourceIdentity& seen, std::uint64_t size,
                                          const TakePiece& take, SharedReads::StopCheck stop) {
        return seat_.reads->Read(seat_.seat, source, seen, size, take, stop);
    }

    SourcePull Pull(const std::filesystem::path& source, const SourceIdentity& seen,
                    std::uint64_t size, SharedReads::StopCheck stop) {
        return seat_.reads->Pull(seat_.seat, source, seen, size, stop);
    }

private:
    void Leave() {
        if (seat_.reads) seat_.reads->Leave(seat_.seat);
        seat_.reads.reset();
    }
    SharedSeat seat_;
};

}  // namespace brinlo::linux_port
