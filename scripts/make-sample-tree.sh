#!/bin/sh
# Makes a small Brinlo source tree (isolinux, server, linux) from the
# SYSLINUX modules Debian installs, for the tests and the demo.
# Usage: make-sample-tree.sh DIR [TITLE]
set -eu

DIR=${1:?usage: make-sample-tree.sh DIR [TITLE]}
TITLE=${2:-Brinlo Sample Boot Menu}
MODULES=${SYSLINUX_MODULES:-/usr/lib/syslinux/modules/bios}

KERNEL=${SAMPLE_KERNEL:-/boot/memtest86+x64.bin}

for m in menu.c32 libutil.c32 libcom32.c32; do
    [ -f "$MODULES/$m" ] || { echo "missing $MODULES/$m (package syslinux-common)" >&2; exit 1; }
done
[ -f "$KERNEL" ] || { echo "missing $KERNEL (package memtest86+)" >&2; exit 1; }

mkdir -p "$DIR/isolinux" "$DIR/server/packages/base" "$DIR/server/packages/extra" \
         "$DIR/linux/docs/guide" "$DIR/linux/images"

# The serial line lets a headless machine show the menu; PATH lets the menu
# find its libraries in /isolinux/ when the configuration sits in the root.
# The server entry starts a real kernel that speaks on the serial line
# (memtest86+, small, for BIOS and 64-bit UEFI alike), so a boot can be
# followed past the menu.
cat > "$DIR/isolinux/isolinux.cfg" <<CFG
SERIAL 0 115200
PATH /isolinux/
UI menu.c32
PROMPT 0
TIMEOUT 600
MENU TITLE $TITLE

LABEL server
    MENU LABEL Install Brinlo server
    KERNEL /isolinux/vmlinuz
    APPEND initrd=/isolinux/initrd.gz console=ttyS0,115200

LABEL local
    MENU LABEL Boot from the first hard disk
    LOCALBOOT 0x80
CFG

cp "$MODULES/menu.c32" "$MODULES/libutil.c32" "$MODULES/libcom32.c32" "$DIR/isolinux/"
cp "$KERNEL" "$DIR/isolinux/vmlinuz"
printf 'Brinlo sample initial RAM disk\n' | gzip -9n > "$DIR/isolinux/initrd.gz"

printf 'base package list\n' > "$DIR/server/packages/base/list.txt"
head -c 65536 /dev/zero | tr '\0' 'b' > "$DIR/server/packages/base/base.pkg"
printf 'extra\n' > "$DIR/server/packages/extra/README"
printf 'Brinlo server installer\n' > "$DIR/server/setup.txt"
printf '安装说明\n' > "$DIR/linux/docs/安装说明.txt"
printf 'guide\n' > "$DIR/linux/docs/guide/chapter-1.txt"
head -c 200000 /dev/zero | tr '\0' 'l' > "$DIR/linux/images/linux.img"
