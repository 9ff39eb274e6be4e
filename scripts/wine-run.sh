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

export WINEPREFIX="$run_dir/prefix"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export BRINLO_DRIVE_R_DIR="$run_dir/drive-r"

wineboot --init >/dev/null 2>&1
wineserver -w
mkdir -p "$BRINLO_DRIVE_R_DIR"
ln -s "$BRINLO_DRIVE_R_DIR" "$WINEPREFIX/dosdevices/r:"

status=0
wine "$@" || status=$?
wineserver -w
exit $status
