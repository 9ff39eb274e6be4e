#include "linux/write/source_prefetch.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "fat/source_reader.h"
#include "linux/unique_fd.h"
#include "linux/write/source_files.h"

namespace brinlo::linux_port {
namespace {

// Enough files ahead to keep the threads and the disk's queue busy, few
// enough that the buffers stay small.
constexpr unsigned kThreads = 2;
constexpr std::size_t kBatches = 2 * kThreads;
constexpr std::size_t kBatchFiles = 16;
constexpr std::size_t kBatchBytes = 64 * 1024;
// Files passed over before the read-ahead gives up on the writer's order.
constexpr std::size_t kPassedOverMost = kBatches * kBatchFiles;

}  // namespace

struct SourcePrefetch::Batch {
    enum class State { kFree, kReading, kReady };
    struct File {
        fat::UpcomingFile upcoming;
        bool read = false;  // false: too large, the writer reads it itself
        std::size_t offset = 0;
        Taken taken;
    };
    State state = State::kFree;
    std::uint64_t number = 0;
    std::vector<File> files;
    std::size_t count = 0;
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t capacity = 0;
};

struct SourcePrefetch::Folder {
    std::string path;
    UniqueFd fd;

    // `source` opened within its folder, which is opened when it is not the
    // last one; by its whole path where the folder cannot be opened.
    std::expected<UniqueFd, std::string> Open(const fat::UpcomingFile& upcoming) {
        const std::string& whole = upcoming.source.native();
        const std::size_t slash = whole.rfind('/');
        if (slash == std::string::npos || slash + 1 == whole.size()) {
            return OpenSource(upcoming.source, upcoming.seen);
        }
        const std::string_view parent(whole.data(), slash == 0 ? 1 : slash);
        if (!fd || path != parent) {
            path.assign(parent);
            fd.reset(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
        if (!fd) return OpenSource(upcoming.source, upcoming.seen);
        return OpenSourceAt(fd.get(), whole.c_str() + slash + 1, upcoming.source, upcoming.seen);
    }
};

SourcePrefetch::SourcePrefetch(fat::NextUpcoming next, std::uint64_t largest)
    : next_(std::move(next)), largest_(largest), batches_(kBatches) {
    // Signals stay with the thread that asks for stops, as before.
    sigset_t all;
    sigset_t before;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &before);
    for (unsigned i = 0; i < kThreads; ++i) threads_.emplace_back([this] { Work(); });
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

SourcePrefetch::~SourcePrefetch() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    free_.notify_all();
    ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void SourcePrefetch::Work() {
    Folder folder;
    std::unique_lock lock(mutex_);
    while (true) {
        free_.wait(lock,
                   [&] { return stopping_ || last_claimed_ || claimed_ < taken_ + kBatches; });
        if (stopping_ || last_claimed_) return;
        Batch& batch = batches_[claimed_ % kBatches];
        const bool any = Fill(batch);
        if (!any) {
            ready_.notify_all();
            free_.notify_all();
            return;
        }
        batch.number = claimed_++;
        batch.state = Batch::State::kReading;
        lock.unlock();
        Read(batch, folder);
        lock.lock();
        batch.state = Batch::State::kReady;
        ready_.notify_all();
    }
}

// The next files, up to a batch's count or bytes; false when none is left.
bool SourcePrefetch::Fill(Batch& batch) {
    batch.count = 0;
    std::uint64_t bytes = 0;
    while (batch.count < kBatchFiles && bytes < kBatchBytes) {
        if (batch.files.size() == batch.count) batch.files.emplace_back();
        Batch::File& file = batch.files[batch.count];
        if (!next_(file.upcoming)) {
            last_claimed_ = true;
            break;
        }
        ++batch.count;
        if (file.upcoming.size < largest_) bytes += file.upcoming.size + 1;
    }
    return batch.count > 0;
}

// As the writer reads a small file: opened and checked against the walk,
// read whole with one byte more than planned so that growth shows.
void SourcePrefetch::Read(Batch& batch, Folder& folder) const {
    std::size_t wanted = 0;
    for (std::size_t i = 0; i < batch.count; ++i) {
        if (batch.files[i].upcoming.size < largest_) wanted += batch.files[i].upcoming.size + 1;
    }
    if (batch.capacity < wanted) {
        batch.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(wanted);
        batch.capacity = wanted;
    }
    std::size_t used = 0;
    for (std::size_t i = 0; i < batch.count; ++i) {
        Batch::File& file = batch.files[i];
        const fat::UpcomingFile& upcoming = file.upcoming;
        file.read = upcoming.size < largest_;
        if (!file.read) continue;
        file.offset = used;
        const std::size_t room = static_cast<std::size_t>(upcoming.size) + 1;
        used += room;
        auto opened = folder.Open(upcoming);
        if (!opened) {
            file.taken = std::unexpected(std::move(opened.error()));
            continue;
        }
        std::uint8_t* const into = batch.bytes.get() + file.offset;
        std::size_t got = 0;
        int error = 0;
        while (got < room) {
            const std::size_t asked = room - got;
            const ssize_t n = ::pread(opened->get(), into + got, asked, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = errno;
                break;
            }
            got += static_cast<std::size_t>(n);
            // A regular file reads short only at its end: one call, as a rule.
            if (static_cast<std::size_t>(n) < asked) break;
        }
        if (error != 0) {
            file.taken = std::unexpected(SourceUnreadableText(upcoming.source, error));
        } else if (got != upcoming.size) {
            file.taken =
                std::unexpected(fat::SourceChangedText(upcoming.source, upcoming.size, got));
        } else {
            file.taken = std::span<const std::uint8_t>(into, got);
        }
    }
}

// The writer's next batch, given back the one it is done with; nothing
// at the end or when stopping.
SourcePrefetch::Batch* SourcePrefetch::Next() {
    std::unique_lock lock(mutex_);
    if (current_ != nullptr) {
        current_->state = Batch::State::kFree;
        current_ = nullptr;
        ++taken_;
        free_.notify_one();
    }
    Batch& batch = batches_[taken_ % kBatches];
    ready_.wait(lock, [&] {
        return stopping_ || (last_claimed_ && claimed_ == taken_) ||
               (batch.state == Batch::State::kReady && batch.number == taken_);
    });
    if (batch.state != Batch::State::kReady || batch.number != taken_) return nullptr;
    at_ = 0;
    return current_ = &batch;
}

std::unique_ptr<SourcePrefetch> SourcePrefetch::ForLayout(const DriveLayout& layout,
                                                          std::size_t from, bool identity) {
    return std::make_unique<SourcePrefetch>(
        [&layout, at = from, identity](fat::UpcomingFile& upcoming) mutable {
            const std::vector<DriveEntry>& entries = layout.entries;
            while (at < entries.size() && (entries[at].folder || entries[at].source_tail.empty())) {
                ++at;
            }
            if (at == entries.size()) return false;
            const DriveEntry& entry = entries[at++];
            upcoming = {layout.SourceOf(entry), identity ? entry.identity : SourceIdentity{},
                        entry.size};
            return true;
        },
        kReadAheadBelow);
}

const SourcePrefetch::Taken* SourcePrefetch::Take(const std::filesystem::path& source) {
    if (lost_) return nullptr;
    for (std::size_t passed = 0;; ++passed) {
        if ((current_ == nullptr || at_ == current_->count) && Next() == nullptr) return nullptr;
        Batch::File& file = current_->files[at_];
        if (file.upcoming.source.native() == source.native()) {
            ++at_;
            return file.read ? &file.taken : nullptr;
        }
        if (passed == kPassedOverMost) break;
        ++at_;
    }
    // Not a file to come: the writer reads every file itself from now on.
    lost_ = true;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    free_.notify_all();
    return nullptr;
}

}  // namespace brinlo::linux_port
