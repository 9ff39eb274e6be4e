#!/bin/sh
# Unpacks Debian's source package PACKAGE, with Debian's patches applied,
# into DEST (which must not exist yet). Needs deb-src entries in apt's
# sources (scripts/install-deps.sh adds them) and dpkg-dev; no root needed.
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 PACKAGE DEST" >&2
    exit 2
fi
package=$1
dest=$2

work="$dest.download"
rm -rf "$work" "$dest"
mkdir -p "$work"
(cd "$work" && apt-get source --download-only -qq "$package")
set -- "$work"/*.dsc
if [ ! -f "$1" ]; then
    echo "$0: apt-get fetched no source description for $package" >&2
    exit 1
fi
dpkg-source -x "$1" "$dest"
rm -rf "$work"
