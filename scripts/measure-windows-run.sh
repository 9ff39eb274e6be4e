#!/bin/sh
# Times the Windows program's whole run against the same seven commands run
# bare in one cmd, under Wine, on a tree of about 3,000 files; and, to name
# what the rest costs, the seven each in a cmd of its own (as the program
# must start them) and the read-back of every step alone.
# Every contender runs ROUNDS times, in turn, onto an emptied drive R:;
# medians, and their ratio within this one run.
#
#   scripts/measure-windows-run.sh [BUILD_DIR]     (default build/win32)
set -eu

build=$(cd "${1:-build/win32}" && pwd)
timer="$build/tests/win32/run_timer.exe"
[ -x "$timer" ] || { echo "build the win32 preset first: $timer is missing" >&2; exit 1; }
rounds=${ROUNDS:-5}

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/brinlo-measure.XXXXXX")
cleanup() {
    WINEPREFIX="$run_dir/prefix" wineserver -k >/dev/null 2>&1 || true
    rm -rf "$run_dir"
}
trap cleanup EXIT INT TERM

. "$(dirname "$0")/wine-prefix.sh"
brinlo_new_wine_prefix "$run_dir/prefix"
drive="$run_dir/drive"
brinlo_map_drive r "$drive"

# The sample tree's parts, and 30 folders of 100 random files of 5 KiB.
tree="$run_dir/tree"
mkdir -p "$tree/isolinux" "$tree/linux/images"
printf 'DEFAULT brinlo\nLABEL brinlo\n KERNEL /els/linux/images/vmlinuz\n' > "$tree/isolinux/isolinux.cfg"
printf 'initrd' > "$tree/isolinux/initrd.gz"
printf 'menu' > "$tree/isolinux/menu.c32"
printf 'kernel' > "$tree/linux/images/vmlinuz"
for folder in $(seq -w 1 30); do
    mkdir -p "$tree/server/pool/$folder"
    head -c 512000 /dev/urandom | split -b 5120 -a 3 - "$tree/server/pool/$folder/p"
done
echo "tree: $(find "$tree" -type f | wc -l) files, $(du -sk "$tree" | cut -f1) KiB"

time_once() {
    find "$drive" -mindepth 1 -delete
    (cd "$tree" && wine "$timer" "$1" R: 2>/dev/null | tr -d '\r')
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: > "$run_dir/bare" ; : > "$run_dir/separate" ; : > "$run_dir/program"
for _ in $(seq 1 "$rounds"); do
    time_once bare >> "$run_dir/bare"
    time_once separate >> "$run_dir/separate"
    time_once program >> "$run_dir/program"
done
(cd "$tree" && wine "$timer" readback R: 2>/dev/null | tr -d '\r') > "$run_dir/readback"

bare=$(median < "$run_dir/bare")
separate=$(median < "$run_dir/separate")
program=$(median < "$run_dir/program")
readback=$(cat "$run_dir/readback")
echo "bare seven commands, one cmd: $bare s  (runs: $(tr '\n' ' ' < "$run_dir/bare"))"
echo "the seven, each its own cmd: $separate s  (runs: $(tr '\n' ' ' < "$run_dir/separate"))"
echo "the program's whole run:      $program s  (runs: $(tr '\n' ' ' < "$run_dir/program"))"
echo "read-back of every step:      $readback s"
awk -v p="$program" -v b="$bare" -v s="$separate" -v r="$readback" 'BEGIN {
    printf "program / bare: %.2f   seven cmds / bare: %.2f   program without the read-back / bare: %.2f\n",
        p / b, s / b, (p - r) / b
    # Each command in a console of its own is how the program must start
    # them; beyond that it adds its checks and the read-back.
    printf "program / seven cmds: %.2f\n", p / s }'
