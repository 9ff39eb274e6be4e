#include "linux/helpers/child_environment.h"

#include <cstdlib>
#include <string>

namespace brinlo::linux_port {

Environment ChildEnvironment() {
    const char* path = std::getenv("PATH");
    std::string search = path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
    search += ":/usr/sbin:/sbin";
    Environment env{
        "PATH=" + search,
        "LC_ALL=C.UTF-8",
        "MTOOLS_SKIP_CHECK=1",
        // No ~/.mtoolsrc: drive letters or options set there must not apply.
        "MTOOLSRC=/dev/null",
    };
    if (const char* tmpdir = std::getenv("TMPDIR")) env.push_back(std::string("TMPDIR=") + tmpdir);
    // FAT keeps local times. The system's own zone, named once: with TZ
    // unset the C library looks the zone up again for every file stamped.
    const char* zone = std::getenv("TZ");
    env.push_back(std::string("TZ=") + (zone != nullptr ? zone : ":/etc/localtime"));
    return env;
}

}  // namespace brinlo::linux_port
