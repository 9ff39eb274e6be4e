#!/bin/sh
# Runs a Windows program under Wine in a fresh prefix of its own, which is
# removed afterwards. Drive R: is mapped to an empty folder of that run, and
# its Unix path is handed on in BRINLO_DRIVE_R_DIR.
set -eu

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/brinlo-wine.XXXXXX")
cleanup() {
    WINEPREFIX="$run_dir/prefix" wineserver -k >/dev/null 2>&1 || true
    rm -rf "$run_dir"
}
trap cleanup EXIT INT TERM

. "$(dirname "$0")/wine-prefix.sh"
brinlo_new_wine_prefix "$run_dir/prefix"
export BRINLO_DRIVE_R_DIR="$run_dir/drive-r"
brinlo_map_drive r "$BRINLO_DRIVE_R_DIR"

status=0
wine "$@" || status=$?
wineserver -w
exit $status
