#!/bin/sh
# Builds Project1.exe a second time, in another folder, and compares the
# bytes with the first build: the same source must give the same program.
# The second build reuses the first one's libjpeg cross-build and builds
# only Project1, so the check stays cheap; it is kept for the next run.
# Usage: check-reproducible.sh [FIRST_BUILD_DIR]   (default build/win32)
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
FIRST=$(cd "${1:-$ROOT/build/win32}" && pwd)
SECOND="$FIRST-again"

# Tools that read SOURCE_DATE_EPOCH take the last commit's time.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null || echo 0)
fi
export SOURCE_DATE_EPOCH

cache_value() {
    sed -n "s/^$1:[A-Z]*=//p" "$FIRST/CMakeCache.txt"
}
[ -f "$FIRST/Project1.exe" ] || { echo "no $FIRST/Project1.exe: build the win32 preset first" >&2; exit 1; }

cd "$ROOT"
cmake --preset win32 -B "$SECOND" \
    -DBRINLO_TESTS=OFF \
    -DSYSLINUX_INSTALLER="$(cache_value SYSLINUX_INSTALLER)" \
    -DBRINLO_JPEG_PREBUILT="$FIRST/libjpeg-turbo/install" >/dev/null
cmake --build "$SECOND" --target Project1 --parallel 2 >/dev/null

if cmp -s "$FIRST/Project1.exe" "$SECOND/Project1.exe"; then
    echo "reproducible: $FIRST/Project1.exe and $SECOND/Project1.exe are the same" \
         "$(wc -c <"$FIRST/Project1.exe") bytes"
    exit 0
fi
echo "not reproducible: the two builds of Project1.exe differ" >&2
cmp -l "$FIRST/Project1.exe" "$SECOND/Project1.exe" | head -20 >&2 || true
exit 1
