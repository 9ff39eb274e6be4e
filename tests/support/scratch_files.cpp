/*
 * Gives tests a private folder and raw-byte file helpers. TempDir makes a uniquely named folder
 * under the system temporary folder and deletes it, with everything inside, when destroyed.
 * ReadAll, ReadAt and WriteAll use binary mode, so no newline translation happens.
 */
#include "tests/support/scratch_files.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace brinlo::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device random;
    // Up to 100 random names are tried, and a name already taken just moves on to the next draw.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            fs::temp_directory_path() / ("brinlo-test-" + std::to_string(random()));
        // create_directory says false when the name is taken: try another.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    // The error code keeps remove_all from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string ReadAt(const fs::path& file, std::uint64_t offset, std::size_t size) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string out(size, '\0');
    in.read(out.data(), static_cast<std::streamsize>(size));
    // A read that reaches the end of file keeps only the bytes it got, so an offset past the end
    // yields an empty string.
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

void WriteAll(const fs::path& file, const std::string& content) {
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace brinlo::test
