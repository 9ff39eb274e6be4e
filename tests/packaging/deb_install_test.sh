#!/bin/sh
# Installs the Debian package as a user would, runs the installed program
# from its installed files (version, both languages, a small image from a
# sample tree) and removes the package again. Installing needs root, so
# elsewhere the test is skipped (exit 77).
# Usage: deb_install_test.sh DEB SCRIPTS_DIR VERSION
set -eu

DEB=$1
SCRIPTS=$2
VERSION=$3

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing $DEB needs root (the CI machine runs it)"
    exit 77
fi
if dpkg-query -W -f='${Status}' brinlo-usb 2>/dev/null | grep -q "install ok installed"; then
    echo "skipped: brinlo-usb is installed already; this test would replace and remove it"
    exit 77
fi

WORK=$(mktemp -d)
cleanup() {
    apt-get remove -y -qq brinlo-usb >/dev/null 2>&1 || true
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM
export DEBIAN_FRONTEND=noninteractive

# A copy apt's own user can read, so apt does not complain about the build
# folder's permissions.
cp "$DEB" "$WORK/"
chmod 755 "$WORK"
apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$WORK/$(basename "$DEB")" >"$WORK/apt.log" 2>&1 ||
    { cat "$WORK/apt.log"; exit 1; }

test "$(command -v brinlo-usb)" = /usr/bin/brinlo-usb
test -f /usr/share/man/man1/brinlo-usb.1.gz
test -f /usr/share/bash-completion/completions/brinlo-usb
test -f /usr/share/locale/en/LC_MESSAGES/brinlo-usb.mo

echo "== brinlo-usb --version"
LC_ALL=C brinlo-usb --version | tee "$WORK/version.txt"
grep -qx "brinlo-usb $VERSION" "$WORK/version.txt"
if grep -q "not found" "$WORK/version.txt"; then echo "a helper was not found"; exit 1; fi

# The installed catalogue speaks English outside zh; Chinese is the default.
LC_ALL=C brinlo-usb --help | grep -q "^Usage: brinlo-usb"
LC_ALL=zh_CN.UTF-8 brinlo-usb --help | grep -q "^用法：brinlo-usb"

echo "== brinlo-usb --create-image 40M"
"$SCRIPTS/make-sample-tree.sh" "$WORK/tree" "Installed package test"
(cd "$WORK/tree" && LC_ALL=C brinlo-usb --create-image 40M --yes "$WORK/brinlo.img") \
    >"$WORK/out.txt" 2>"$WORK/err.txt" || { cat "$WORK/out.txt" "$WORK/err.txt"; exit 1; }
grep -q "The boot drive is ready" "$WORK/out.txt"
export MTOOLS_SKIP_CHECK=1
# The image is a whole disk; its FAT partition starts at 1 MiB.
mdir -a -b -i "$WORK/brinlo.img@@1M" ::/ >"$WORK/root.txt"
for f in syslinux.cfg initrd.gz menu.c32 ldlinux.sys ldlinux.c32 isolinux els; do
    grep -Eq "^::/$f/?\$" "$WORK/root.txt" || { echo "missing /$f on the image"; cat "$WORK/root.txt"; exit 1; }
done
# The UEFI half, from syslinux-efi, which the package depends on.
for f in BOOTX64.EFI ldlinux.e64 syslinux.cfg x64/menu.c32 x64/libutil.c32; do
    mdir -b -i "$WORK/brinlo.img@@1M" "::/EFI/BOOT/$f" >/dev/null 2>&1 || { echo "missing /EFI/BOOT/$f on the image"; exit 1; }
done

echo "== apt-get remove brinlo-usb"
apt-get remove -y -qq brinlo-usb >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log"; exit 1; }
test ! -e /usr/bin/brinlo-usb
test ! -e /usr/share/locale/en/LC_MESSAGES/brinlo-usb.mo
echo "installed, ran and removed $(basename "$DEB")"
