/*
 * Collects every library a module needs, breadth first. The direct names seed the list, then each
 * listed library is fetched and its own DT_NEEDED names are appended, until no new name arrives.
 * Names are compared after any folder is dropped, so each base name appears once. Libraries that
 * are missing or unreadable are noted and not followed; only the first unreadable one is kept.
 */
#include "core/module_closure.h"

#include <algorithm>

#include "core/little_endian.h"
#include "core/syslinux_module.h"

namespace brinlo {
namespace {

std::string BaseName(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

void Meet(const std::string& needed, std::vector<std::string>& libraries) {
    std::string name = BaseName(needed);
    if (name.empty() || name == "ldlinux.c32") return;
    if (std::find(libraries.begin(), libraries.end(), name) != libraries.end()) return;
    libraries.push_back(std::move(name));
}

}  // namespace

LibraryClosure FollowLibraries(const std::vector<std::string>& direct, const ModuleFetcher& fetch) {
    LibraryClosure closure;
    for (const std::string& needed : direct) Meet(needed, closure.libraries);
    // The list is its own queue: what a library needs joins the end.
    for (std::size_t next = 0; next < closure.libraries.size(); ++next) {
        // A copy, not a reference: Meet below may grow the vector and move its strings.
        const std::string name = closure.libraries[next];
        const std::optional<std::string> bytes = fetch(name);
        if (!bytes) {
            closure.missing.push_back(name);
            continue;
        }
        const auto needed = ElfNeededLibraries(AsBytes(*bytes));
        if (!needed) {
            if (!closure.unreadable) closure.unreadable = UnreadableLibrary{name, needed.error()};
            continue;
        }
        for (const std::string& more : *needed) Meet(more, closure.libraries);
    }
    return closure;
}

}  // namespace brinlo
