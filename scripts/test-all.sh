#!/bin/sh
# Builds and runs every test: the native build, the same under AddressSanitizer
# and UndefinedBehaviorSanitizer, and the Windows build under Wine. The
# packaging tests run in the host and win32 builds: the installed files, the
# Debian package (installed and removed again when run as root), the Windows
# archive, and a second build of Project1.exe that must match the first.
set -eu
cd "$(dirname "$0")/.."

# Builds take their time stamps, where a tool records one, from the last
# commit, so two builds of it agree.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 0)
    export SOURCE_DATE_EPOCH
fi

jobs=$(nproc 2>/dev/null || echo 2)
for preset in host host-sanitize win32; do
    echo "== $preset"
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done
