#!/bin/sh
# `cmake --install` into a scratch prefix puts every file where Linux
# tools keep them, and the program run from there finds its catalogue.
# Usage: install_tree_test.sh BUILD_DIR VERSION
set -eu

BUILD=$1
VERSION=$2
PREFIX=$(mktemp -d)
trap 'rm -rf "$PREFIX"' EXIT INT TERM

cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null
for f in bin/brinlo-usb \
         share/man/man1/brinlo-usb.1.gz \
         share/bash-completion/completions/brinlo-usb \
         share/locale/en/LC_MESSAGES/brinlo-usb.mo \
         share/doc/brinlo-usb/copyright \
         share/doc/brinlo-usb/changelog.gz; do
    [ -f "$PREFIX/$f" ] || { echo "not installed: $f"; find "$PREFIX"; exit 1; }
done

LC_ALL=C "$PREFIX/bin/brinlo-usb" --version | grep -qx "brinlo-usb $VERSION"
LC_ALL=C "$PREFIX/bin/brinlo-usb" --help | grep -q "^Usage: brinlo-usb"
LANG=zh_CN.UTF-8 "$PREFIX/bin/brinlo-usb" --help | grep -q "^用法：brinlo-usb"

# The page names every option the program knows, and its sections.
page=$(zcat "$PREFIX/share/man/man1/brinlo-usb.1.gz")
for word in '\-\-source' '\-\-create\-image' '\-\-mbr' '\-\-yes' '\-\-help' '\-\-version' \
            '\-\-format' '\-\-force' '\-\-follow\-links' 'SH INTERRUPTION' 'SIGHUP' '129' \
            'SH REFUSALS' 'SH EXIT STATUS' 'SH EXAMPLES' 'brinlo\-usb '"$VERSION"; do
    printf '%s' "$page" | grep -qF -- "$word" || { echo "manual page lacks: $word"; exit 1; }
done
echo "installed into $PREFIX: every file in place"
