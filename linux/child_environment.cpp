/*
 * Builds the fixed environment that helper programs get in place of the caller's: a search path, a
 * C UTF-8 locale and mtools settings, plus TMPDIR and TZ when they are set.
 */
#include "linux/child_environment.h"

#include <cstdlib>
#include <string>

namespace brinlo::linux_port {

Environment ChildEnvironment() {
    const char* path = std::getenv("PATH");
    std::string search = path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
    // The sbin folders are added so programs kept there are found even when the caller's PATH
    // leaves them out; an unset or empty PATH falls back to the usual bin folders first.
    search += ":/usr/sbin:/sbin";
    Environment env{
        "PATH=" + search,
        "LC_ALL=C.UTF-8",
        "MTOOLS_SKIP_CHECK=1",
        // No ~/.mtoolsrc: drive letters or options set there must not apply.
        "MTOOLSRC=/dev/null",
    };
    for (const char* name : {"TMPDIR", "TZ"}) {
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    return env;
}

}  // namespace brinlo::linux_port
