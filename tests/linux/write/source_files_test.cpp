// Reading a source file while writing into a volume: what is no longer the
// file that was planned is refused by name, and nothing waits on a pipe.
#include "linux/write/source_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/scratch_files.h"

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteAll;

std::expected<std::string, std::string> ReadWhole(const fs::path& path, std::uint64_t size) {
    std::string bytes;
    auto read = ReadSource(path, size, [&](std::span<const std::uint8_t> piece) -> std::expected<void, std::string> {
        bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        return {};
    });
    if (!read) return std::unexpected(read.error());
    return bytes;
}

TEST(ReadSourceTest, HandsOverExactlyThePlannedBytes) {
    TempDir dir;
    const std::string big(5 * 1024 * 1024 + 17, 'x');
    WriteAll(dir / "small.txt", "small");
    WriteAll(dir / "big.bin", big);
    EXPECT_EQ(ReadWhole(dir / "small.txt", 5), "small");
    EXPECT_EQ(ReadWhole(dir / "big.bin", big.size()), big);
    WriteAll(dir / "empty", "");
    EXPECT_EQ(ReadWhole(dir / "empty", 0), "");
}

TEST(ReadSourceTest, RefusesWhatChangedSinceThePlanByName) {
    TempDir dir;
    WriteAll(dir / "grew.txt", "longer than planned");
    WriteAll(dir / "shrank.txt", "x");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    fs::create_directory(dir / "folder");
    struct Case {
        const char* name;
        std::uint64_t planned;
    };
    for (const Case& c : {Case{"grew.txt", 4}, Case{"shrank.txt", 4}, Case{"pipe", 4},
                          Case{"folder", 4}, Case{"gone.txt", 4}}) {
        const auto started = std::chrono::steady_clock::now();
        const auto read = ReadWhole(dir / c.name, c.planned);
        ASSERT_FALSE(read) << c.name;
        EXPECT_NE(read.error().find(c.name), std::string::npos) << read.error();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
            << c.name << " kept the reader waiting";
    }
}

}  // namespace
}  // namespace brinlo::linux_port
