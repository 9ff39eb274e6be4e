// The source feed on real files, for one writer and for several: each
// writer gets every byte of every file, holes as zeros, while the others
// leave, fail or ask in another order than the plan they told; a source
// that changed is every writer's error.
#include "linux/write/source_feed.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "tests/support/scratch_files.h"

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct SourceFile {
    fs::path path;
    SourceIdentity seen;
    std::uint64_t size = 0;
};

SourceFile Seen(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {path,
            {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), false},
            static_cast<std::uint64_t>(st.st_size)};
}

std::string Pattern(std::size_t size, char seed) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(static_cast<std::size_t>(seed) + i % 251);
    return text;
}

// Empty, small, at the edge of one read, larger than the shared buffer,
// and sparse with data behind a hole.
std::vector<SourceFile> MakeTree(const TempDir& dir) {
    test::WriteAll(dir / "empty", "");
    test::WriteAll(dir / "small", "12345");
    test::WriteAll(dir / "edge", Pattern(64 * 1024 - 1, 'a'));
    test::WriteAll(dir / "exact", Pattern(64 * 1024, 'b'));
    test::WriteAll(dir / "large", Pattern(3 * 1024 * 1024 + 7, 'c'));
    const fs::path sparse = dir / "sparse";
    test::WriteAll(sparse, "");
    fs::resize_file(sparse, 2 * 1024 * 1024);
    {
        std::FILE* file = std::fopen(sparse.c_str(), "r+b");
        std::fseek(file, 1536 * 1024, SEEK_SET);
        std::fputs("data after a hole", file);
        std::fclose(file);
    }
    std::vector<SourceFile> files;
    for (const char* name : {"empty", "small", "edge", "exact", "large", "sparse"})
        files.push_back(Seen(dir / name));
    return files;
}

// The plan's order, as a writer tells it to the feed.
fat::NextUpcoming Told(const std::vector<SourceFile>& files) {
    return [&files, at = std::size_t{0}](fat::UpcomingFile& upcoming) mutable {
        if (at == files.size()) return false;
        const SourceFile& file = files[at++];
        upcoming = {file.path, file.seen, file.size};
        return true;
    };
}

// What one writer does.
struct Writer {
    bool reverse = false;        // asks for the files in the other order
    int fail_at_piece = -1;      // its own writing fails at this piece
    int leave_after_files = -1;  // gives up its seat after so many files
};

struct Case {
    const char* name;
    std::vector<Writer> writers;
};

class SourceFeedTest : public ::testing::TestWithParam<Case> {};

TEST_P(SourceFeedTest, EachWriterGetsEveryByteAndNoneHoldsUpAnother) {
    TempDir dir;
    const std::vector<SourceFile> files = MakeTree(dir);
    const Case& c = GetParam();
    auto feed = std::make_shared<SourceFeed>(c.writers.size());
    std::vector<std::vector<std::string>> got(c.writers.size());
    std::vector<std::string> errors(c.writers.size());
    {
        std::vector<std::jthread> threads;
        for (std::size_t seat = 0; seat < c.writers.size(); ++seat) {
            threads.emplace_back([&, seat] {
                const Writer& writer = c.writers[seat];
                HeldSeat held(FeedSeat{feed, seat});
                held.Expect(Told(files));
                std::vector<SourceFile> order = files;
                if (writer.reverse) std::ranges::reverse(order);
                int pieces = 0;
                for (std::size_t i = 0; i < order.size(); ++i) {
                    if (static_cast<int>(i) == writer.leave_after_files) held.Leave();
                    std::string bytes;
                    const auto take =
                        [&](const SourcePiece& piece) -> std::expected<void, std::string> {
                        if (pieces++ == writer.fail_at_piece) return std::unexpected("disk full");
                        bytes.append(reinterpret_cast<const char*>(piece.bytes.data()),
                                     piece.bytes.size());
                        bytes.append(piece.zeros, '\0');
                        return {};
                    };
                    const auto read =
                        held.Read(order[i].path, order[i].seen, order[i].size, take, nullptr);
                    if (!read) {
                        errors[seat] = read.error();
                        return;
                    }
                    got[seat].push_back(std::move(bytes));
                }
                if (writer.reverse) std::ranges::reverse(got[seat]);
            });
        }
    }
    for (std::size_t seat = 0; seat < c.writers.size(); ++seat) {
        if (c.writers[seat].fail_at_piece >= 0) {
            EXPECT_EQ(errors[seat], "disk full") << "writer " << seat;
            continue;
        }
        ASSERT_EQ(errors[seat], "") << "writer " << seat;
        ASSERT_EQ(got[seat].size(), files.size()) << "writer " << seat;
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(got[seat][i], test::ReadAll(files[i].path))
                << "writer " << seat << ", " << files[i].path.filename();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writers, SourceFeedTest,
    ::testing::Values(Case{"three_alike", {{}, {}, {}}},
                      Case{"one_fails_in_the_large_file", {{}, {.fail_at_piece = 6}, {}}},
                      Case{"one_leaves_after_two_files", {{.leave_after_files = 2}, {}, {}}},
                      Case{"one_asks_in_another_order", {{}, {.reverse = true}, {}}},
                      Case{"alone", {{}}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

using TakeAt =
    std::function<std::expected<void, std::string>(std::size_t seat, const SourcePiece& piece)>;

// Each of `writers` writers reads `files` in order from `feed`, every piece
// to `take`; its error, empty where none.
std::vector<std::string> EachReads(const std::shared_ptr<SourceFeed>& feed, std::size_t writers,
                                   const std::vector<SourceFile>& files, const TakeAt& take) {
    std::vector<std::string> errors(writers);
    std::vector<std::jthread> threads;
    for (std::size_t seat = 0; seat < writers; ++seat) {
        threads.emplace_back([&, seat] {
            HeldSeat held(FeedSeat{feed, seat});
            held.Expect(Told(files));
            for (const SourceFile& file : files) {
                const auto read = held.Read(
                    file.path, file.seen, file.size,
                    [&](const SourcePiece& piece) { return take(seat, piece); }, nullptr);
                if (!read) {
                    errors[seat] = read.error();
                    return;
                }
            }
        });
    }
    threads.clear();
    return errors;
}

// However far one writer falls behind, the others run at most the store
// ahead of it: the feed keeps no whole file and no whole tree.
TEST(SourceFeedBoundTest, ASlowWriterKeepsTheFeedWithinItsStore) {
    TempDir dir;
    const std::vector<SourceFile> files = MakeTree(dir);
    // The store several writers share, and a piece for each reading thread.
    constexpr std::size_t kMost = 2 * 1024 * 1024 + 2 * 256 * 1024;
    auto feed = std::make_shared<SourceFeed>(3);
    std::atomic<std::size_t> most{0};
    const std::vector<std::string> errors =
        EachReads(feed, 3, files, [&](std::size_t seat, const SourcePiece&) {
            if (seat == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const std::size_t now = feed->Held();
            std::size_t seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            return std::expected<void, std::string>{};
        });
    for (const std::string& error : errors) EXPECT_EQ(error, "");
    EXPECT_LE(most.load(), kMost);
    EXPECT_GT(most.load(), 0u);
}

// A source that grew after it was planned is refused, by name, to every
// writer, and none waits for another after it.
TEST(SourceFeedChangedTest, ASourceThatChangedIsEveryWritersErrorNamingIt) {
    for (const std::size_t size : {std::size_t{5}, std::size_t{3 * 1024 * 1024}}) {
        TempDir dir;
        test::WriteAll(dir / "grows", Pattern(size, 'x'));
        const SourceFile planned = Seen(dir / "grows");
        test::WriteAll(dir / "grows", Pattern(size + 2, 'x'));
        const std::vector<std::string> errors = EachReads(
            std::make_shared<SourceFeed>(3), 3, {planned},
            [](std::size_t, const SourcePiece&) -> std::expected<void, std::string> { return {}; });
        for (const std::string& error : errors)
            EXPECT_NE(error.find("grows"), std::string::npos) << size << ": " << error;
    }
}

}  // namespace
}  // namespace brinlo::linux_port
