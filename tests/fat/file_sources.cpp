/*
 * Turns a folder of test files into a drive layout, and reads the size and modification time of
 * one source file for the FAT planner.
 */
#include "tests/fat/file_sources.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace brinlo::test {
namespace fs = std::filesystem;

DriveLayout EntriesFor(const fs::path& source) {
    DriveLayout layout;
    // Pre-order: each folder comes before what it holds, as the writer needs.
    for (const auto& item : fs::recursive_directory_iterator(source)) {
        // generic_string uses forward slashes, and the leading slash roots each path at the drive;
        // siblings come in whatever order the directory iterator gives them.
        const std::string relative = fs::relative(item.path(), source).generic_string();
        const bool folder = item.is_directory();
        layout.entries.push_back(MakeDriveEntry("/" + relative, folder ? fs::path{} : item.path(),
                                                folder, folder ? 0 : item.file_size()));
    }
    return layout;
}

std::expected<fat::SourceFacts, std::string> InspectFile(const fs::path& source) {
    struct stat st {};
    // stat follows symbolic links; on failure the errno text is added to the message.
    if (::stat(source.c_str(), &st) != 0) {
        return std::unexpected("cannot read " + source.string() + ": " + std::strerror(errno));
    }
    return fat::SourceFacts{static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec,
                            st.st_mtim.tv_nsec};
}

}  // namespace brinlo::test
