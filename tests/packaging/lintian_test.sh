#!/bin/sh
# Lintian must find no error in the Debian package; its warnings and
# notes are shown.
# Usage: lintian_test.sh DEB
set -eu
if ! command -v lintian >/dev/null; then
    echo "skipped: lintian is not installed (scripts/install-deps.sh installs it)"
    exit 77
fi
status=0
report=$(lintian --fail-on error --display-info "$1" 2>&1) || status=$?
printf '%s\n' "$report" | grep -v "running with root privileges" || true
[ "$status" -eq 0 ] || { echo "lintian found errors in $(basename "$1")"; exit 1; }
echo "lintian: no errors in $(basename "$1")"
