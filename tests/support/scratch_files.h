// Scratch folders and whole-file reads and writes, for the tests of every
// platform.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace brinlo::test {

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

// The whole file; throws when it cannot be read.
std::string ReadAll(const std::filesystem::path& file);
// `size` bytes from `offset`, fewer where the file ends: a look into a large
// (sparse) image.
std::string ReadAt(const std::filesystem::path& file, std::uint64_t offset, std::size_t size);
// Replaces the file, making its folders first; throws when it cannot.
void WriteAll(const std::filesystem::path& file, const std::string& content);

}  // namespace brinlo::test
