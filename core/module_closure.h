// The libraries a SYSLINUX 6 module brings along, followed the way the
// module loader follows them: the module's DT_NEEDED names, then each
// library's own in turn, breadth first, each library once. Where the bytes
// come from (the drive-to-be, the installer's module set, the modules the
// program carries) is the caller's, and so is what a gap means.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brinlo {

// A library's bytes by its name, or nothing when it is not there.
using ModuleFetcher = std::function<std::optional<std::string>(const std::string& name)>;

struct UnreadableLibrary {
    std::string name;
    std::string reason;  // short, English, from the ELF reader
};

struct LibraryClosure {
    // Every library, in the order the loader meets them.
    std::vector<std::string> libraries;
    // Of those, the ones `fetch` did not find, in the same order.
    std::vector<std::string> missing;
    // The first library found whose DT_NEEDED could not be read.
    std::optional<UnreadableLibrary> unreadable;
};

// `direct`: the DT_NEEDED names of the module itself. A folder in a name is
// dropped, as the loader searches for the rest like any module, and
// ldlinux.c32 is the loader itself, always there, so it is never listed.
// A library that is missing or unreadable is not followed further.
LibraryClosure FollowLibraries(const std::vector<std::string>& direct, const ModuleFetcher& fetch);

}  // namespace brinlo
