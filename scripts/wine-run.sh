#!/bin/sh
# Runs a Windows program under Wine in a fresh prefix of its own, which is
# removed afterwards. Drive R: is mapped to an empty folder of that run, and
# its Unix path is handed on in BRINLO_DRIVE_R_DIR.
set -eu

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/brinlo-wine.XXXXXX")
small_drive=""
cleanup() {
    WINEPREFIX="$run_dir/prefix" wineserver -k >/dev/null 2>&1 || true
    if [ -n "$small_drive" ]; then umount "$small_drive" 2>/dev/null || true; fi
    rm -rf "$run_dir"
}
trap cleanup EXIT INT TERM

. "$(dirname "$0")/wine-prefix.sh"
brinlo_new_wine_prefix "$run_dir/prefix"
export BRINLO_DRIVE_R_DIR="$run_dir/drive-r"
brinlo_map_drive r "$BRINLO_DRIVE_R_DIR"

# Drive T: is R:'s folder under another letter, as a second name for one
# USB drive.
ln -s "$BRINLO_DRIVE_R_DIR" "$WINEPREFIX/dosdevices/t:"

# A tree whose server folder is also drive V:, as a letter mistyped for
# the USB drive's may point into the source. The tests fill the tree.
nested_dir="$run_dir/nested-tree"
brinlo_map_drive v "$nested_dir/server"
export BRINLO_NESTED_TREE_DIR="Z:$(echo "$nested_dir" | tr / '\\')"

# With BRINLO_SMALL_DRIVE_SIZE (e.g. 1m) drive S: is a tmpfs of that size,
# a drive that fills up for real. Only root may mount one; without it S:
# is not there and the tests that need it say they were skipped.
if [ -n "${BRINLO_SMALL_DRIVE_SIZE:-}" ] && [ "$(id -u)" -eq 0 ]; then
    mkdir -p "$run_dir/drive-s"
    if mount -t tmpfs -o "size=$BRINLO_SMALL_DRIVE_SIZE" tmpfs "$run_dir/drive-s"; then
        small_drive="$run_dir/drive-s"
        ln -s "$small_drive" "$WINEPREFIX/dosdevices/s:"
    fi
fi

# A folder of a case-sensitive file system holding two names FAT merges,
# which no Windows program can make on its own: the host's, reached as Z:.
clash_dir="$run_dir/case-clash"
mkdir -p "$clash_dir/server"
printf 'upper\n' > "$clash_dir/server/README.TXT"
printf 'lower\n' > "$clash_dir/server/readme.txt"
export BRINLO_CASE_CLASH_DIR="Z:$(echo "$clash_dir" | tr / '\\')"

# Names a Linux folder holds and Windows lists but cannot open, nor FAT
# hold, reached as Z: like the folder above.
odd_dir="$run_dir/odd-names"
mkdir -p "$odd_dir/server"
for name in 'bad?name' 'trailing.' 'CON'; do printf 'odd\n' > "$odd_dir/server/$name"; done
export BRINLO_ODD_NAMES_DIR="Z:$(echo "$odd_dir" | tr / '\\')"

status=0
wine "$@" || status=$?
wineserver -w
exit $status
