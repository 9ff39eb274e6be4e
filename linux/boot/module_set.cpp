/*
 * Works out which libraries a module from one of the installer's sets loads, following each
 * library's own needs through files read from that same set. On failure it returns the path of the
 * first file that is missing or cannot be read, so the user can be told which file it is.
 */
#include "linux/boot/module_set.h"

#include <utility>

#include "core/host_file.h"
#include "core/little_endian.h"
#include "core/module_closure.h"
#include "core/syslinux_module.h"

namespace brinlo::linux_port {
namespace fs = std::filesystem;

std::expected<std::vector<std::string>, fs::path> LibrariesInSet(const fs::path& module,
                                                                 const fs::path& set) {
    const auto bytes = ReadHostFile(module);
    if (!bytes) return std::unexpected(module);
    const auto direct = ElfNeededLibraries(AsBytes(*bytes));
    if (!direct) return std::unexpected(module);
    LibraryClosure closure = FollowLibraries(
        *direct, [&](const std::string& library) { return ReadHostFile(set / library); });
    // A missing library is reported before an unreadable one, and only the first of either is
    // named.
    if (!closure.missing.empty()) return std::unexpected(set / closure.missing.front());
    if (closure.unreadable) return std::unexpected(set / closure.unreadable->name);
    return std::move(closure.libraries);
}

}  // namespace brinlo::linux_port
