#!/bin/sh
# Runs the Windows program as a user would: from the folder that holds the
# Brinlo tree, with drive F: mapped to a scratch folder. Clicks the start
# button, answers the confirmation, and checks the drive afterwards.
#
#   window-end-to-end.sh PROGRAM.exe yes|no [SCREENSHOT.png]
set -eu

program=$1
answer=$2
screenshot=${3:-}

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/brinlo-e2e.XXXXXX")
cleanup() {
    WINEPREFIX="$run_dir/prefix" wineserver -k >/dev/null 2>&1 || true
    rm -rf "$run_dir"
}
trap cleanup EXIT INT TERM

fail() {
    echo "FAIL: $*" >&2
    [ -z "$screenshot" ] || import -window root "${screenshot%.png}-failure.png" 2>/dev/null || true
    exit 1
}

. "$(dirname "$0")/../../scripts/wine-prefix.sh"
export LC_ALL=zh_CN.UTF-8
export BRINLO_STANDIN_LOG="$run_dir/installer.log"
brinlo_new_wine_prefix "$run_dir/prefix"

drive="$run_dir/usb"
brinlo_map_drive f "$drive"

# A small Brinlo tree, with the program placed beside its folders.
tree="$run_dir/brinlo"
mkdir -p "$tree/isolinux/help" "$tree/server/repo/pool" "$tree/linux/images"
printf 'DEFAULT brinlo\nMENU TITLE Brinlo\n' > "$tree/isolinux/isolinux.cfg"
printf 'initrd' > "$tree/isolinux/initrd.gz"
printf 'menu' > "$tree/isolinux/menu.c32"
printf 'help' > "$tree/isolinux/help/f1.txt"
printf 'package' > "$tree/server/repo/pool/a.rpm"
printf 'chinese name' > "$tree/server/说明.txt"
printf 'kernel' > "$tree/linux/images/vmlinuz"
cp "$program" "$tree/Project1.exe"

cd "$tree"
wine Project1.exe >"$run_dir/program.out" 2>&1 &
program_pid=$!

# Waits for a top-level window whose title matches $1; prints its id.
wait_window() {
    for _ in $(seq 1 150); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.2
    done
    return 1
}

main=$(wait_window 'Torvexa') || fail "the main window did not appear"
sleep 1
[ -z "$screenshot" ] || import -window root "$screenshot"

# The start button sits at (140, 14) with size 81 x 25 in the client area,
# which is what Wine's X window covers.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 180)) $((Y + 26))
sleep 0.5  # Wine takes the click only once it has seen the pointer arrive
xdotool click 1

# Answers a message box from the keyboard, once a click on its text has
# given it the focus (the console windows of the steps may hold it).
answer_box() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + 12)) $((Y + 12))
    sleep 0.5
    xdotool click 1
    sleep 0.5
    xdotool key --clearmodifiers "$2"
}

confirm=$(wait_window '请确认') || fail "no confirmation box after the click"
if [ "$answer" = yes ]; then
    answer_box "$confirm" Return
    done_box=$(wait_window '系统提示') || fail "no completion box"
    answer_box "$done_box" Return
else
    answer_box "$confirm" n
fi

# The program ends by itself after either answer.
for _ in $(seq 1 100); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.2
done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end"
wait "$program_pid" || fail "the program ended with an error"

cd "$drive"
found=$(find . -type f | LC_ALL=C sort | tr '\n' ' ')
if [ "$answer" = yes ]; then
    expected="./els/linux/images/vmlinuz ./els/server/repo/pool/a.rpm ./els/server/说明.txt ./initrd.gz ./isolinux/help/f1.txt ./isolinux/initrd.gz ./isolinux/isolinux.cfg ./isolinux/menu.c32 ./ldlinux.sys ./menu.c32 ./syslinux.cfg "
    [ "$found" = "$expected" ] || fail "drive holds: $found"
    cmp -s "$tree/isolinux/isolinux.cfg" syslinux.cfg || fail "syslinux.cfg differs"
    grep -qx 'cmdline=F:\\syslinux.exe F: -f' "$BRINLO_STANDIN_LOG" ||
        fail "installer started as: $(grep cmdline "$BRINLO_STANDIN_LOG")"
else
    [ -z "$found" ] || fail "declining wrote: $found"
    [ ! -e "$BRINLO_STANDIN_LOG" ] || fail "declining started the installer"
fi
echo "PASS: answered $answer"
