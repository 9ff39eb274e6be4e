#!/bin/sh
# Builds the Windows program and runs it under Wine, from the sample Brinlo tree,
# with drive F: mapped to a folder that stands for the USB drive.
#
# With a display the window is yours to use. Without one, Xvfb is started,
# the start button is clicked and the confirmation answered for you.
#
#   scripts/demo-windows.sh [-DSYSLINUX_INSTALLER=/path/to/syslinux.exe]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

cmake --preset win32 "$@" >/dev/null
cmake --build --preset win32 --target Project1 Project1_with_standin_installer >/dev/null

program=build/win32/Project1.exe
if ! grep -q '^SYSLINUX_INSTALLER:FILEPATH=..*' build/win32/CMakeCache.txt; then
    echo "No SYSLINUX installer given (-DSYSLINUX_INSTALLER=...): running the build"
    echo "that carries the test stand-in installer instead."
    program=build/win32/tests/win32/Project1_with_standin_installer.exe
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/brinlo-demo.XXXXXX")
export LC_ALL=zh_CN.UTF-8
. "$root/scripts/wine-prefix.sh"
echo "Preparing a Wine prefix in $work/prefix ..."
brinlo_new_wine_prefix "$work/prefix"
brinlo_map_drive f "$work/usb"
tree="$work/brinlo"
"$root/scripts/make-sample-tree.sh" "$tree"
# The sample's menu.c32 is SYSLINUX 6's, an ELF module the carried 3.82
# loader cannot run, and the program refuses such a tree. The demo's tree
# gets a menu of the 3.x generation instead (its COM32R signature and no
# more), as the test build's installer stands in for SYSLINUX 3.82.
{ printf '\270\376\114\315\041'; head -c 2043 /dev/zero; } > "$tree/isolinux/menu.c32"
cp "$program" "$tree/Project1.exe"
echo "Brinlo tree: $tree; drive F: is $work/usb"

if [ -n "${DISPLAY:-}" ]; then
    cd "$tree" && wine Project1.exe
    echo "Drive F: now holds:"; (cd "$work/usb" && find . -type f | LC_ALL=C sort)
    exit 0
fi

shot="$root/build/win32/window.png"
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    set -eu
    cd "$1"
    wine explorer /desktop=shot,1024x768 Project1.exe &
    sleep 8
    import -window root -crop 420x250+400+230 "$2"
    # Inside the virtual desktop the window keeps its place: client origin
    # (412, 262) below a 4-pixel frame and the caption.
    xdotool mousemove 592 288; sleep 0.5; xdotool click 1; sleep 2
    xdotool key Return; sleep 8
    xdotool key Return; sleep 2
    wineserver -k
' demo "$tree" "$shot"
echo "Screenshot of the window: $shot"
echo "Drive F: now holds:"; (cd "$work/usb" && find . -type f | LC_ALL=C sort)
rm -rf "$work"
