#!/bin/sh
# Prepares an image with brinlo-usb from a sample tree and boots it under
# each firmware and attachment named, until the menu title shows.
# With "old-menu" the tree's menu.c32 is of the pre-ELF generation, which a
# 6.x loader cannot run: the menu appears only if brinlo-usb put the
# installer's own modules in the root. With "elf-menu-no-path" the menu is
# the current one but its libraries are missing and the configuration has
# no PATH line, as an ISO's often has: brinlo-usb must put them beside it.
# "vesamenu" starts the graphical menu, whose EFI build needs two
# libraries. "existing-volume" writes into a FAT volume made beforehand,
# so mtools copies /EFI/BOOT, not the tool's own writer; its /EFI/BOOT
# already holds another loader, which must be named before the question
# and give way. "no-efi" leaves
# /EFI out and boots under BIOS only. "existing-menu-in-subfolder" names
# its menu "sub/menu.c32", which the loader looks for in /sub/ of the
# drive, where the tree has nothing: the installer's module must go
# there. "vesamenu-named-menu" holds the installer's vesamenu.c32 under
# the name menu.c32, which must stay as it is. "memtest" boots Debian's
# memtest86+ (package memtest86+), a real image with the EFI stub, straight
# from the menu: under UEFI its own banner must show; its BIOS build, whose
# setup header declares the 64-bit EFI handover, is not named as BIOS-only,
# and by its .bin extension on a KERNEL line it is named as a boot sector.
# "several" makes three images in one run, side by side; each must boot.
# Usage: boot_test.sh BRINLO_USB SCRIPTS_DIR CASE [BOOT...]
#   BOOT: bios (the default), bios-xhci, uefi, uefi-xhci, uefi32, and
#   no-uefi: the menu must not show under 64-bit OVMF within 30 s;
#   uefi-memtest: memtest86+'s banner must show under 64-bit OVMF
set -eu

BRINLO_USB=$1
SCRIPTS=$2
CASE=$3
shift 3
[ $# -gt 0 ] || set -- bios
TITLE="Brinlo boot test ($CASE)"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
export MTOOLS_SKIP_CHECK=1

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
if [ "$CASE" = vesamenu ]; then
    cp /usr/lib/syslinux/modules/bios/vesamenu.c32 "$WORK/tree/isolinux/"
    sed -i 's/^UI menu.c32/UI vesamenu.c32/' "$WORK/tree/isolinux/isolinux.cfg"
fi
if [ "$CASE" = existing-menu-in-subfolder ]; then
    sed -i 's#^UI menu.c32#UI sub/menu.c32#' "$WORK/tree/isolinux/isolinux.cfg"
fi
if [ "$CASE" = vesamenu-named-menu ]; then
    cp /usr/lib/syslinux/modules/bios/vesamenu.c32 "$WORK/tree/isolinux/menu.c32"
fi
if [ "$CASE" = memtest ]; then
    for f in x64.efi x64.bin; do
        [ -f "/boot/memtest86+$f" ] || { echo "missing /boot/memtest86+$f (package memtest86+)" >&2; exit 1; }
    done
    cp /boot/memtest86+x64.efi "$WORK/tree/isolinux/memtest.efi"
    cp /boot/memtest86+x64.bin "$WORK/tree/isolinux/memtest.bin"
    # The menu starts the EFI build at once; memtest86+ speaks on the
    # serial line when told to.
    sed -i 's/^TIMEOUT 600/DEFAULT memtest\nTIMEOUT 10/' "$WORK/tree/isolinux/isolinux.cfg"
    cat >> "$WORK/tree/isolinux/isolinux.cfg" <<CFG

LABEL memtest
    LINUX /isolinux/memtest.efi
    APPEND console=ttyS0,115200

LABEL memtest-bios
    LINUX /isolinux/memtest.bin

LABEL memtest-by-extension
    KERNEL /isolinux/memtest.bin
CFG
fi

OPTIONS="--create-image 64M"
IMAGE="$WORK/brinlo.img"
IMAGES=$IMAGE
if [ "$CASE" = several ]; then IMAGES="$IMAGE $WORK/second.img $WORK/third.img"; fi
case $CASE in existing-*) EXISTING=yes ;; *) EXISTING="" ;; esac
if [ -n "$EXISTING" ]; then
    # A whole-disk image with one FAT32 partition from 1 MiB, as a stick
    # from the shop holds.
    truncate -s 64M "$IMAGE"
    printf 'label: dos\nstart=2048, type=c, bootable\n' | sfdisk -q "$IMAGE"
    truncate -s 63M "$WORK/volume.img"
    mkfs.fat -F 32 -n STICK "$WORK/volume.img" >/dev/null
    dd if="$WORK/volume.img" of="$IMAGE" bs=1M seek=1 conv=notrunc status=none
    dd if=/usr/lib/syslinux/mbr/mbr.bin of="$IMAGE" bs=440 count=1 conv=notrunc status=none
    if [ "$CASE" = existing-volume ]; then
        printf 'another loader\n' > "$WORK/BOOTX64.EFI"
        printf 'its second stage\n' > "$WORK/grubx64.efi"
        mmd -i "$IMAGE@@1M" ::/EFI ::/EFI/BOOT
        mcopy -i "$IMAGE@@1M" "$WORK/BOOTX64.EFI" "$WORK/grubx64.efi" ::/EFI/BOOT/
    fi
    OPTIONS=""
fi
if [ "$CASE" = no-efi ]; then OPTIONS="$OPTIONS --no-efi"; fi

# shellcheck disable=SC2086
LC_ALL=zh_CN.UTF-8 "$BRINLO_USB" --source "$WORK/tree" $OPTIONS --yes $IMAGES \
    > "$WORK/out.txt" 2> "$WORK/err.txt" || { cat "$WORK/out.txt" "$WORK/err.txt"; exit 1; }
cat "$WORK/err.txt"

if [ "$CASE" = old-menu ]; then
    grep -q "旧版 SYSLINUX" "$WORK/err.txt"
    # The image is a whole disk; its FAT partition starts at 1 MiB.
    mcopy -i "$IMAGE@@1M" ::/menu.c32 "$WORK/root-menu.c32"
    mcopy -i "$IMAGE@@1M" ::/isolinux/menu.c32 "$WORK/isolinux-menu.c32"
    cmp /usr/lib/syslinux/modules/bios/menu.c32 "$WORK/root-menu.c32"
    cmp "$WORK/tree/isolinux/menu.c32" "$WORK/isolinux-menu.c32"
fi

if [ "$CASE" = elf-menu-no-path ]; then
    grep -q "放到根目录：libutil.c32" "$WORK/err.txt"
fi

if [ "$CASE" = existing-volume ]; then
    grep -q "目标上的 /EFI/BOOT 属于另一个引导程序（BOOTX64.EFI、grubx64.efi）" "$WORK/err.txt"
    mcopy -i "$IMAGE@@1M" ::/EFI/BOOT/grubx64.efi "$WORK/kept.efi"
    cmp "$WORK/grubx64.efi" "$WORK/kept.efi"
fi

if [ "$CASE" = existing-menu-in-subfolder ]; then
    grep -q "改放安装程序自带的 /sub/menu.c32" "$WORK/err.txt"
    mcopy -i "$IMAGE@@1M" ::/sub/menu.c32 "$WORK/sub-menu.c32"
    cmp /usr/lib/syslinux/modules/bios/menu.c32 "$WORK/sub-menu.c32"
fi

if [ "$CASE" = vesamenu-named-menu ]; then
    if grep -q "改用\|改放" "$WORK/err.txt"; then echo "the installer's own vesamenu.c32 was replaced"; exit 1; fi
    mcopy -i "$IMAGE@@1M" ::/menu.c32 "$WORK/root-menu.c32"
    cmp /usr/lib/syslinux/modules/bios/vesamenu.c32 "$WORK/root-menu.c32"
    # The EFI loaders get the graphical menu too, and its two libraries.
    for build in efi64:x64 efi32:ia32; do
        set=${build%%:*}; folder=${build#*:}
        mcopy -i "$IMAGE@@1M" "::/EFI/BOOT/$folder/menu.c32" "$WORK/efi-menu.c32"
        cmp "/usr/lib/syslinux/modules/$set/vesamenu.c32" "$WORK/efi-menu.c32"
        mdir -b -i "$IMAGE@@1M" "::/EFI/BOOT/$folder/libcom32.c32" >/dev/null
    done
fi

# The graphical menu draws on the screen, not on the serial line, so under
# UEFI its proof is the EFI build and both its libraries beside the loader.
if [ "$CASE" = vesamenu ]; then
    for build in efi64:x64:syslinux.cfg efi32:ia32:syslia32.cfg; do
        set=${build%%:*}; rest=${build#*:}; folder=${rest%%:*}; config=${rest#*:}
        for m in vesamenu.c32 libutil.c32 libcom32.c32; do
            mcopy -i "$IMAGE@@1M" "::/EFI/BOOT/$folder/$m" "$WORK/efi-$m"
            cmp "/usr/lib/syslinux/modules/$set/$m" "$WORK/efi-$m"
        done
        mtype -i "$IMAGE@@1M" "::/EFI/BOOT/$config" > "$WORK/efi.cfg"
        grep -q "^UI vesamenu.c32" "$WORK/efi.cfg"
        grep -q "^PATH /EFI/BOOT/$folder/\$" "$WORK/efi.cfg"
    done
fi

if [ "$CASE" = memtest ]; then
    grep -q "memtest-by-extension：/isolinux/memtest.bin，将作为引导扇区运行" "$WORK/err.txt"
    if grep -q "  memtest：\|  memtest-bios：\|memtest-bios 的内核只能用 BIOS" "$WORK/err.txt" "$WORK/out.txt"; then
        echo "a build of memtest86+ was named as BIOS-only"; exit 1
    fi
fi

# The firmwares are named before the question (standard error, with the
# summary) and again at the end, in the same line: the sample's kernel
# (memtest86+x64.bin, as the memtest case's default) declares the 64-bit
# EFI handover only.
if [ "$CASE" = no-efi ]; then
    FIRMWARES="可启动的固件：BIOS（传统模式）；按 --no-efi 没有写入 EFI 引导。"
    if mdir -i "$IMAGE@@1M" ::/EFI >/dev/null 2>&1; then echo "--no-efi left /EFI on the image"; exit 1; fi
else
    FIRMWARES="可启动的固件：BIOS（传统模式）、64 位 UEFI（须关闭安全启动，写入的 EFI 引导程序没有签名）；默认菜单项的内核不能在 32 位 UEFI 下启动。"
    for image in $IMAGES; do
        mcopy -o -i "$image@@1M" ::/EFI/BOOT/BOOTX64.EFI "$WORK/bootx64.efi"
        cmp /usr/lib/SYSLINUX.EFI/efi64/syslinux.efi "$WORK/bootx64.efi"
        mcopy -o -i "$image@@1M" ::/EFI/BOOT/BOOTIA32.EFI "$WORK/bootia32.efi"
        cmp /usr/lib/SYSLINUX.EFI/efi32/syslinux.efi "$WORK/bootia32.efi"
    done
fi
# Several images: the table at the end has each one ready.
if [ "$CASE" = several ]; then
    for image in $IMAGES; do
        grep -q "^$image | - | 就绪 | " "$WORK/out.txt" || { echo "$image is not ready"; cat "$WORK/out.txt"; exit 1; }
    done
fi
[ "$(cat "$WORK/err.txt" "$WORK/out.txt" | grep -c "$FIRMWARES")" -eq 2 ] || { echo "firmwares not named twice"; exit 1; }
# Secure Boot is named inside that line only, and only where UEFI boots it.
SECURE_BOOT=$(cat "$WORK/err.txt" "$WORK/out.txt" | grep -c "安全启动" || true)
if [ "$CASE" = no-efi ]; then [ "$SECURE_BOOT" -eq 0 ]; else [ "$SECURE_BOOT" -eq 2 ]; fi || {
    echo "Secure Boot named $SECURE_BOOT times"; exit 1; }

# Each boot of each image made.
for boot in "$@"; do
    for IMAGE in $IMAGES; do
        case $boot in
            bios) "$SCRIPTS/boot-in-qemu.sh" "$IMAGE" "$TITLE" 60 ;;
            bios-xhci) "$SCRIPTS/boot-in-qemu.sh" --usb-xhci "$IMAGE" "$TITLE" 60 ;;
            uefi) "$SCRIPTS/boot-in-qemu.sh" --uefi "$IMAGE" "$TITLE" 120 ;;
            uefi-xhci) "$SCRIPTS/boot-in-qemu.sh" --uefi --usb-xhci "$IMAGE" "$TITLE" 120 ;;
            uefi32) "$SCRIPTS/boot-in-qemu.sh" --uefi32 "$IMAGE" "$TITLE" 120 ;;
            uefi-memtest) "$SCRIPTS/boot-in-qemu.sh" --uefi "$IMAGE" "Memtest86+" 180 ;;
            no-uefi)
                if "$SCRIPTS/boot-in-qemu.sh" --uefi "$IMAGE" "$TITLE" 30 2>/dev/null; then
                    echo "the menu showed under UEFI without /EFI/BOOT" >&2; exit 1
                fi
                echo "no menu under UEFI, as expected" ;;
            *) echo "unknown boot $boot" >&2; exit 2 ;;
        esac
    done
done
