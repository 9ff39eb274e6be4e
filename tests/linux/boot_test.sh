#!/bin/sh
# Prepares an image with brinlo-usb from a sample tree and boots it.
# With "old-menu" the tree's menu.c32 is of the pre-ELF generation, which a
# 6.x loader cannot run: the menu appears only if brinlo-usb put the
# installer's own modules in the root. With "elf-menu-no-path" the menu is
# the current one but its libraries are missing and the configuration has
# no PATH line, as an ISO's often has: brinlo-usb must put them beside it.
# Usage: boot_test.sh BRINLO_USB SCRIPTS_DIR current-menu|old-menu|elf-menu-no-path
set -eu

BRINLO_USB=$1
SCRIPTS=$2
CASE=$3
TITLE="Brinlo boot test ($CASE)"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM

"$SCRIPTS/make-sample-tree.sh" "$WORK/tree" "$TITLE"
if [ "$CASE" = old-menu ]; then
    # A COM32R module as SYSLINUX 3.x and 4.x built them: a flat binary that
    # starts with the "mov eax, 21cd4cffh" signature. Those menus needed
    # no libraries.
    rm "$WORK/tree/isolinux/libutil.c32" "$WORK/tree/isolinux/libcom32.c32"
    { printf '\270\377\114\315\041'; head -c 2043 /dev/zero; } > "$WORK/tree/isolinux/menu.c32"
fi
if [ "$CASE" = elf-menu-no-path ]; then
    rm "$WORK/tree/isolinux/libutil.c32" "$WORK/tree/isolinux/libcom32.c32"
    sed -i '/^PATH /d' "$WORK/tree/isolinux/isolinux.cfg"
fi

LC_ALL=zh_CN.UTF-8 "$BRINLO_USB" --source "$WORK/tree" --create-image 64M --yes "$WORK/brinlo.img" \
    > "$WORK/out.txt" 2> "$WORK/err.txt" || { cat "$WORK/out.txt" "$WORK/err.txt"; exit 1; }
cat "$WORK/err.txt"

if [ "$CASE" = old-menu ]; then
    grep -q "旧版 SYSLINUX" "$WORK/err.txt"
    export MTOOLS_SKIP_CHECK=1
    # The image is a whole disk; its FAT partition starts at 1 MiB.
    mcopy -i "$WORK/brinlo.img@@1M" ::/menu.c32 "$WORK/root-menu.c32"
    mcopy -i "$WORK/brinlo.img@@1M" ::/isolinux/menu.c32 "$WORK/isolinux-menu.c32"
    cmp /usr/lib/syslinux/modules/bios/menu.c32 "$WORK/root-menu.c32"
    cmp "$WORK/tree/isolinux/menu.c32" "$WORK/isolinux-menu.c32"
fi

if [ "$CASE" = elf-menu-no-path ]; then
    grep -q "放到根目录：libutil.c32" "$WORK/err.txt"
fi

"$SCRIPTS/boot-in-qemu.sh" "$WORK/brinlo.img" "$TITLE" 60
