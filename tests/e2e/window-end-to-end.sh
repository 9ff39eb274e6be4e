#!/bin/sh
# Runs the Windows program as a user would: from the folder that holds the
# Brinlo tree (or from another one), with drive F: mapped to a scratch
# folder. Clicks the start button, answers the boxes from the keyboard
# alone once they are in front, and checks the drive afterwards.
#
#   window-end-to-end.sh PROGRAM.exe SCENARIO [SCREENSHOT.png]
#
#   yes            answers the confirmation with Return: the drive is prepared
#   uefi           as yes, with a program that carries the UEFI loader: the
#                  drive also holds \EFI\BOOT, its loader byte for byte the
#                  carried one (BRINLO_EFI_LOADER)
#   no             answers it with n: nothing is written
#   elsewhere      starts the program from another current folder: prepared
#   planted-cmd    a cmd.exe beside the program never runs: prepared
#   planted-xcopy  an xcopy.exe beside the program never runs: refused before
#                  anything is written; the window then closes when asked
#   close-at-question  the window is asked to close while the question is
#                  open: the program ends and nothing is written
#   leftover       the drive holds the installer an earlier run left: at
#                  start a note says it was deleted; then closed when asked
#   busy           while a copy step is held open, the window answers within a
#                  second, its caption shows the step, its field is disabled
#                  and its button reads 停止; the button, and a close request,
#                  ask whether to stop, and Return (no, the default) changes
#                  nothing: prepared
#
# The test programs come from the environment: BRINLO_WINDOW_PROBE always,
# BRINLO_PLANTED_RECORDER for planted-*, BRINLO_XCOPY_GATE for busy,
# BRINLO_STANDIN_INSTALLER (the installer the program carries) for leftover.
set -eu

program=$1
scenario=$2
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
export BRINLO_PLANTED_LOG="$run_dir/planted.log"
brinlo_new_wine_prefix "$run_dir/prefix"

drive="$run_dir/usb"
brinlo_map_drive f "$drive"

# A small Brinlo tree, with the program placed beside its folders.
tree="$run_dir/brinlo"
mkdir -p "$tree/isolinux/help" "$tree/server/repo/pool" "$tree/linux/images"
printf 'DEFAULT brinlo\nMENU TITLE Brinlo\nLABEL brinlo\n  KERNEL /els/linux/images/vmlinuz\n' > "$tree/isolinux/isolinux.cfg"
printf 'initrd' > "$tree/isolinux/initrd.gz"
printf 'menu' > "$tree/isolinux/menu.c32"
printf 'help' > "$tree/isolinux/help/f1.txt"
printf 'package' > "$tree/server/repo/pool/a.rpm"
printf 'chinese name' > "$tree/server/说明.txt"
# The default entry must start a kernel: memtest86+'s first sectors carry
# the setup header the check reads.
head -c 1024 /boot/memtest86+x64.bin > "$tree/linux/images/vmlinuz"
cp "$program" "$tree/Project1.exe"

start_dir=$tree
case $scenario in
    elsewhere)
        start_dir="$run_dir/elsewhere"
        mkdir -p "$start_dir"
        ;;
    planted-cmd) cp "${BRINLO_PLANTED_RECORDER:?}" "$tree/cmd.exe" ;;
    leftover) cp "${BRINLO_STANDIN_INSTALLER:?}" "$drive/syslinux.exe" ;;
    planted-xcopy) cp "${BRINLO_PLANTED_RECORDER:?}" "$tree/xcopy.exe" ;;
    busy)
        # The children look for programs in the system folder only, so the
        # gate goes there as xcopy.exe, and Wine is told to run that file
        # rather than its built-in xcopy (Wine's own DllOverrides key). It
        # holds the first copy folder step until told to go on, then runs
        # the system's xcopy, kept under its name elsewhere.
        gate="$run_dir/gate"
        mkdir -p "$gate"
        system32="$WINEPREFIX/drive_c/windows/system32"
        mkdir -p "$WINEPREFIX/drive_c/brinlo-kept"
        cp "$system32/xcopy.exe" "$WINEPREFIX/drive_c/brinlo-kept/xcopy.exe"
        cp "${BRINLO_XCOPY_GATE:?}" "$system32/xcopy.exe"
        wine reg add 'HKCU\Software\Wine\DllOverrides' /v xcopy.exe /d native /f >/dev/null 2>&1
        BRINLO_GATE_DIR=$(winepath -w "$gate")
        BRINLO_GATE_XCOPY='C:\brinlo-kept\xcopy.exe'
        export BRINLO_GATE_DIR BRINLO_GATE_XCOPY
        ;;
esac

cd "$start_dir"
wine "$tree/Project1.exe" >"$run_dir/program.out" 2>&1 &
program_pid=$!

# Waits for a top-level window whose title matches $1; prints its id.
# Wine's first start in a new prefix can take most of a minute when the
# machine is busy.
wait_window() {
    for _ in $(seq 1 450); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.2
    done
    return 1
}

# Waits for the file $1.
wait_file() {
    for _ in $(seq 1 300); do
        [ -e "$1" ] && return 0
        sleep 0.2
    done
    return 1
}

main=$(wait_window 'Torvexa') || {
    tail -n 20 "$run_dir/program.out" >&2
    fail "the main window did not appear"
}
sleep 1
[ -z "$screenshot" ] || import -window root "$screenshot"

# The start button sits at (140, 14) with size 81 x 25 in the client area,
# which is what Wine's X window covers.
eval "$(xdotool getwindowgeometry --shell "$main")"
button_x=$((X + 180))
button_y=$((Y + 26))
click_button() {
    xdotool mousemove "$button_x" "$button_y"
    sleep 0.5  # Wine takes the click only once it has seen the pointer arrive
    xdotool click 1
}
# With a note up at start the window takes no click until it is answered.
[ "$scenario" = leftover ] || click_button

probe() {
    wine "${BRINLO_WINDOW_PROBE:?}" "$@" 2>/dev/null | tr -d '\r'
}

# Answers the box $1, titled $3, with key $2. The box must have come up in
# front, owned by the main window, with the keyboard (also after the
# steps' console windows came and went), so no click on it comes first.
# Without a window manager X hands keys to the window under the pointer,
# so the pointer is moved onto the box, without clicking.
answer_box() {
    # Wine settles the foreground after X's own events, so a box may show
    # behind its owner for a moment; it must come in front within 3 s.
    for _ in 1 2 3 4 5 6; do
        sleep 0.5
        state=$(probe)
        printf '%s\n' "$state" | grep -qx "foreground=$3" && break
    done
    printf '%s\n' "$state" | grep -qx "foreground=$3" ||
        fail "the box $3 is not in front: $state"
    printf '%s\n' "$state" | grep -qx "foreground_owner_is_main=1" ||
        fail "the box $3 is not owned by the main window: $state"
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + 12)) $((Y + 12))
    sleep 0.5
    xdotool key --clearmodifiers "$2"
}

# While the gate holds the first xcopy: the window answers and shows the
# step; its button and a close each ask whether to stop, and no goes on.
check_busy() {
    wait_file "$gate/entered" || fail "the copy step never reached xcopy"
    state=$(probe)
    for expected in answered=1 'caption=Torvexa.* - 第 6/9 步' button_enabled=1 field_enabled=0 \
        'button_text=停止'; do
        printf '%s\n' "$state" | grep -qx "$expected" ||
            fail "during the copy step, expected $expected in: $state"
    done
    [ -z "$screenshot" ] || import -window root "${screenshot%.png}-during-copy.png"
    # The step's console window may lie over the button, as on Windows;
    # the user brings the window forward first.
    xdotool windowraise "$main"
    click_button
    busy=$(wait_window '请稍候') || fail "the 停止 button did not ask whether to stop"
    answer_box "$busy" Return 请稍候
    sleep 1
    probe close
    busy=$(wait_window '请稍候') || fail "a close request during the run was not refused"
    answer_box "$busy" Return 请稍候
    sleep 1
    xdotool search --onlyvisible --name '请确认' >/dev/null 2>&1 &&
        fail "a click during the run started a second run"
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended during the run"
    : > "$gate/release"
}

if [ "$scenario" = leftover ]; then
    note=$(wait_window '系统提示') || fail "no note about the installer left on the drive"
    answer_box "$note" Return 系统提示
    [ ! -e "$drive/syslinux.exe" ] || fail "the installer left on the drive is still there"
    sleep 1
    probe close
elif [ "$scenario" = planted-xcopy ]; then
    refusal=$(wait_window '制作失败') || fail "no refusal although an xcopy.exe lies beside the program"
    xdotool search --onlyvisible --name '请确认' >/dev/null 2>&1 &&
        fail "asked to confirm although an xcopy.exe lies beside the program"
    answer_box "$refusal" Return 制作失败
    # The window stays so the user can mend the cause; asked to close, it does.
    sleep 1
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended after the refusal"
    probe close
else
    confirm=$(wait_window '请确认') || fail "no confirmation box after the click"
    if [ "$scenario" = no ]; then
        answer_box "$confirm" n 请确认
    elif [ "$scenario" = close-at-question ]; then
        # Nothing is written before the answer, so closing just closes.
        sleep 0.5
        probe close
    else
        answer_box "$confirm" Return 请确认
        [ "$scenario" != busy ] || check_busy
        done_box=$(wait_window '系统提示') || fail "no completion box"
        answer_box "$done_box" Return 系统提示
    fi
fi

# The program ends by itself after either answer, and when asked after a refusal.
for _ in $(seq 1 100); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.2
done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end"
wait "$program_pid" || fail "the program ended with an error"

[ ! -e "$BRINLO_PLANTED_LOG" ] || fail "a planted program ran: $(cat "$BRINLO_PLANTED_LOG")"
cd "$drive"
found=$(find . -type f | LC_ALL=C sort | tr '\n' ' ')
case $scenario in
    no | planted-xcopy | close-at-question | leftover)
        [ -z "$found" ] || fail "nothing should be written, yet the drive holds: $found"
        [ ! -e "$BRINLO_STANDIN_LOG" ] || fail "the installer was started"
        ;;
    *)
        expected=""
        if [ "$scenario" = uefi ]; then
            expected="./EFI/BOOT/BOOTX64.EFI ./EFI/BOOT/ldlinux.e64 ./EFI/BOOT/syslinux.cfg "
            cmp -s "$BRINLO_EFI_LOADER" EFI/BOOT/BOOTX64.EFI || fail "BOOTX64.EFI differs"
            [ -d EFI/BOOT/x64 ] || fail "no EFI/BOOT/x64"
            grep -q '^MENU TITLE Brinlo' EFI/BOOT/syslinux.cfg || fail "EFI syslinux.cfg lacks the title"
        fi
        expected="$expected./els/linux/images/vmlinuz ./els/server/repo/pool/a.rpm ./els/server/说明.txt ./initrd.gz ./isolinux/help/f1.txt ./isolinux/initrd.gz ./isolinux/isolinux.cfg ./isolinux/menu.c32 ./ldlinux.sys ./menu.c32 ./syslinux.cfg "
        [ "$found" = "$expected" ] || fail "drive holds: $found"
        cmp -s "$tree/isolinux/isolinux.cfg" syslinux.cfg || fail "syslinux.cfg differs"
        [ "$(grep -c '^cmdline=' "$BRINLO_STANDIN_LOG")" = 1 ] ||
            fail "the installer did not run exactly once: $(cat "$BRINLO_STANDIN_LOG")"
        grep -qx 'cmdline=F:\\syslinux.exe F: -f' "$BRINLO_STANDIN_LOG" ||
            fail "installer started as: $(grep cmdline "$BRINLO_STANDIN_LOG")"
        ;;
esac
echo "PASS: $scenario"
