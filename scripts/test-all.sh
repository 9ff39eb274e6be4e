#!/bin/sh
# Builds and runs every test: the native build, the same under AddressSanitizer
# and UndefinedBehaviorSanitizer, and the Windows build under Wine.
set -eu
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
for preset in host host-sanitize win32; do
    echo "== $preset"
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done
