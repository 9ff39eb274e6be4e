#!/bin/sh
# Shows the Windows program under Wine with the screen set to a given pixel
# density, and saves a screenshot of Wine's virtual desktop with it.
#
#   scripts/window-at-dpi.sh PROGRAM.exe DPI SCREENSHOT.png
#
# The density is the one Windows keeps for the user (HKCU\Control Panel\
# Desktop, LogPixels), set in a fresh prefix before the program starts.
set -eu
program=$(realpath "$1")
dpi=$2
shot=$(realpath -m "$3")

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/brinlo-dpi.XXXXXX")
cleanup() {
    WINEPREFIX="$run_dir/prefix" wineserver -k >/dev/null 2>&1 || true
    rm -rf "$run_dir"
}
trap cleanup EXIT INT TERM

. "$(dirname "$0")/wine-prefix.sh"
export LC_ALL=zh_CN.UTF-8
brinlo_new_wine_prefix "$run_dir/prefix"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
wineserver -w
cp "$program" "$run_dir/Project1.exe"

xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    cd "$1"
    wine explorer /desktop=shot,1024x768 Project1.exe >/dev/null 2>&1 &
    sleep 10
    import -window root "$2"
    wineserver -k
' shot "$run_dir" "$shot"
echo "$shot"
