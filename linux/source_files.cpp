/*
 * Stats a source path once and returns its size and its modification time to the nanosecond, or a
 * translated message naming the path and the system's reason.
 */
#include "linux/source_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"

namespace brinlo::linux_port {

std::expected<fat::SourceFacts, std::string> InspectSource(const std::filesystem::path& source) {
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) {
        // errno is read here, before any other call can change it.
        return std::unexpected(FormatText(Tr(fat::texts::kFatSourceUnreadable),
                                          {{"path", source.string()}, {"reason", std::strerror(errno)}}));
    }
    return fat::SourceFacts{static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec,
                            st.st_mtim.tv_nsec};
}

}  // namespace brinlo::linux_port
