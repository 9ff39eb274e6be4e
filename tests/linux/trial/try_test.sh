#!/bin/sh
# Boots drives made by brinlo-usb with brinlo-usb --try, in QEMU, and checks
# what it says per firmware, its exit code, its screenshots, and that the
# drive is never changed. Images it should not write are made by patching
# a made image with mtools.
#   sample          the sample tree, made and tried in one run: the menu
#                   and memtest86+ under BIOS and 64-bit UEFI; the 64-bit
#                   kernel resets the machine under 32-bit UEFI, which the
#                   drive does not claim (exit 0)
#   missing-menu    the configuration names a menu module the drive lacks
#   missing-kernel  the default entry's kernel is gone (a 0444 image, whose
#                   bytes and time stamp stay as they were)
#   no-efi          made with --no-efi: BIOS starts, UEFI finds nothing
#   netboot         Debian's amd64 installer kernel, silent on the serial
#                   line: its start is seen through the processor's state
#   mounted-loop    a loop device whose partition fusefat mounts is refused
#   accepted        configurations the write accepts (those of
#                   boot_verdict_test.cpp), one image each: the kernel starts
#                   under every firmware its "Boots under:" line names;
#                   vesamenu.c32 draws its menu under UEFI in graphics only,
#                   which --try takes as a menu and presses Enter on; a
#                   32-bit kernel counts under the firmwares it claims only.
# Usage: try_test.sh BRINLO_USB SCRIPTS_DIR CASE
set -eu

BRINLO_USB=$1
SCRIPTS=$2
CASE=$3
TITLE="Brinlo try test ($CASE)"
NETBOOT=/usr/lib/debian-installer/images/12/amd64/text/debian-installer/amd64/linux
KERNEL32=/usr/lib/debian-installer/images/12/i386/text/debian-installer/i386/linux

WORK=$(mktemp -d)
LOOP=""
cleanup() {
    if [ -n "$LOOP" ]; then
        fusermount -u "$WORK/mnt" 2>/dev/null || umount "$WORK/mnt" 2>/dev/null || true
        partx -d "$LOOP" 2>/dev/null || true
        losetup -d "$LOOP" 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM
export MTOOLS_SKIP_CHECK=1
fail() { echo "$*"; cat "$WORK/out.txt" "$WORK/err.txt" 2>/dev/null; exit 1; }

if [ "$CASE" = netboot ]; then
    [ -f "$NETBOOT" ] || { echo "missing $NETBOOT (package debian-installer-12-netboot-amd64)"; exit 77; }
    SAMPLE_KERNEL=$NETBOOT "$SCRIPTS/make-sample-tree.sh" "$WORK/tree" "$TITLE"
    # Quiet on the serial line: only the processor's state shows the start.
    sed -i 's/ console=ttyS0,115200//' "$WORK/tree/isolinux/isolinux.cfg"
elif [ "$CASE" != accepted ]; then
    "$SCRIPTS/make-sample-tree.sh" "$WORK/tree" "$TITLE"
fi
IMAGE="$WORK/brinlo.img"
OPTIONS=""
if [ "$CASE" = no-efi ]; then OPTIONS="--no-efi"; fi
if [ "$CASE" = sample ]; then OPTIONS="--try"; fi
# The folder for screenshots goes with the test's own.
export TMPDIR="$WORK"
make_image() {
    set +e
    # shellcheck disable=SC2086
    "$BRINLO_USB" --source "$WORK/tree" --create-image 64M $OPTIONS --yes "$IMAGE" \
        > "$WORK/out.txt" 2> "$WORK/err.txt"
    CODE=$?
    set -e
}
if [ "$CASE" != accepted ]; then make_image; fi

# Only the firmwares asked about: the 32-bit loader goes where it is not.
without_ia32() { mdel -i "$IMAGE@@1M" ::/EFI/BOOT/BOOTIA32.EFI; }
try() {
    set +e
    "$BRINLO_USB" --try "$1" > "$WORK/out.txt" 2> "$WORK/err.txt"
    CODE=$?
    set -e
    cat "$WORK/out.txt" "$WORK/err.txt"
}
expect_code() { [ "$CODE" -eq "$1" ] || fail "exit code $CODE, not $1"; }
expect() { grep -qF -- "$1" "$WORK/out.txt" || fail "no \"$1\" in the output"; }
# The lines of one firmware's report.
report_of() { sed -n "/^$1 (/,/^  Screenshot/p" "$WORK/out.txt"; }
expect_in() {
    report_of "$1" | grep -qF -- "$2" || fail "$1: no \"$2\""
}
LANG=C.UTF-8
export LANG

# The configuration texts of boot_verdict_test.cpp, each written over the
# sample tree's.
# The kernel's own console on the serial line shows memtest86+ starting.
CONSOLE=console=ttyS0,115200
HEAD='SERIAL 0 115200
PATH /isolinux/
UI menu.c32
MENU TITLE T
'
ENTRY="LABEL a
KERNEL /isolinux/vmlinuz
APPEND initrd=/isolinux/initrd.gz $CONSOLE
"
configure() {
    cfg="$WORK/tree/isolinux/isolinux.cfg"
    case $1 in
    config-with-a-folder)
        printf 'DEFAULT go\nLABEL go\nCONFIG /isolinux/real.cfg /isolinux/\n' > "$cfg"
        printf '%sLABEL a\nKERNEL vmlinuz\nAPPEND initrd=initrd.gz %s\n' "$HEAD" "$CONSOLE" \
            > "$WORK/tree/isolinux/real.cfg"
        ;;
    menu-module-with-a-relative-configuration)
        printf '%s%sLABEL more\nKERNEL menu.c32\nAPPEND more.cfg\n' "$HEAD" "$ENTRY" > "$cfg"
        printf '%s' "$ENTRY" > "$WORK/tree/more.cfg"
        ;;
    path-with-vesamenu)
        cp /usr/lib/syslinux/modules/bios/vesamenu.c32 "$WORK/tree/isolinux/"
        printf 'SERIAL 0 115200\nPATH /isolinux/\nUI vesamenu.c32\n%s' "$ENTRY" > "$cfg"
        ;;
    a-32-bit-kernel) cp "$KERNEL32" "$WORK/tree/isolinux/vmlinuz" ;;
    sample-64-bit-kernel) ;;
    esac
}

case $CASE in
sample)
    cat "$WORK/out.txt"
    expect_code 0
    expect "This drive claims to boot under: BIOS (legacy mode), 64-bit UEFI."
    for firmware in BIOS "UEFI x64"; do
        expect_in "$firmware" "Menu: $TITLE"
        expect_in "$firmware" "- Install Brinlo server"
        expect_in "$firmware" "kernel started: it printed \"Memtest86+"
    done
    expect_in "UEFI ia32" "Menu: $TITLE"
    expect_in "UEFI ia32" "The machine reset after the loader handed over"
    expect_in "UEFI ia32" "Not claimed by this drive: the setup header of /"
    expect "Trial boot: the default entry's kernel started under every firmware the drive claims."
    # Real PNGs of a plausible size, in the folder the output names.
    folder=$(sed -n 's/^The screenshots and serial logs are in the folder \(.*\)\.$/\1/p' "$WORK/out.txt")
    [ -d "$folder" ] || fail "no folder named"
    # The machine that reset under 32-bit UEFI has the screen taken while
    # the loader loaded, when it lived that long.
    expect "Screenshot: $folder/bios.png"
    expect "Screenshot: $folder/uefi-x64.png"
    for png in $(sed -n "s#^  Screenshot: $folder/\(.*\)\.png\$#\1#p" "$WORK/out.txt"); do
        head -c 8 "$folder/$png.png" | od -An -tx1 | grep -q "89 50 4e 47 0d 0a 1a 0a" || fail "$png.png is no PNG"
        size=$(stat -c %s "$folder/$png.png")
        [ "$size" -gt 2000 ] && [ "$size" -lt 2000000 ] || fail "$png.png has $size bytes"
    done
    ;;
missing-menu)
    without_ia32
    for cfg in ::/syslinux.cfg ::/EFI/BOOT/syslinux.cfg; do
        mtype -i "$IMAGE@@1M" "$cfg" | sed 's/^UI menu.c32/UI nomenu.c32/' > "$WORK/patched.cfg"
        mcopy -o -i "$IMAGE@@1M" "$WORK/patched.cfg" "$cfg"
    done
    try "$IMAGE"
    expect_code 5
    expect_in BIOS "The boot stopped: "
    expect_in BIOS "nomenu.c32"
    expect_in "UEFI x64" "The boot stopped: "
    ;;
missing-kernel)
    without_ia32
    mdel -i "$IMAGE@@1M" ::/isolinux/vmlinuz
    chmod 0444 "$IMAGE"
    before=$(stat -c '%Y %s' "$IMAGE"); sum=$(md5sum < "$IMAGE")
    try "$IMAGE"
    expect_code 4
    for firmware in BIOS "UEFI x64"; do
        expect_in "$firmware" "Menu: $TITLE"
        expect_in "$firmware" "The boot stopped: "
        expect_in "$firmware" "vmlinuz"
    done
    [ "$(stat -c '%Y %s' "$IMAGE")" = "$before" ] || fail "the image's time or size changed"
    [ "$(md5sum < "$IMAGE")" = "$sum" ] || fail "the image's bytes changed"
    ;;
no-efi)
    try "$IMAGE"
    expect_code 5
    expect_in BIOS "kernel started"
    expect_in "UEFI x64" "The boot stopped: "
    expect_in "UEFI x64" "USB HARDDRIVE"
    ;;
netboot)
    without_ia32
    try "$IMAGE"
    expect_code 0
    for firmware in BIOS "UEFI x64"; do
        expect_in "$firmware" "kernel started: the processor runs the Linux kernel's own code"
    done
    ;;
mounted-loop)
    if [ "$(id -u)" -ne 0 ] || [ ! -e /dev/fuse ] || ! command -v fusefat >/dev/null; then
        echo "needs root, /dev/fuse and fusefat"; exit 77
    fi
    LOOP=$(losetup -f --show "$IMAGE") || { echo "no loop device"; exit 77; }
    # This kernel does not scan a loop device's partitions by itself.
    partx -a "$LOOP"
    sleep 0.5
    mkdir "$WORK/mnt"
    fusefat -o ro "${LOOP}p1" "$WORK/mnt"
    sum=$(md5sum < "$IMAGE")
    for target in "$LOOP" "${LOOP}p1"; do
        try "$target"
        expect_code 1
        grep -qF "$target" "$WORK/err.txt" || fail "the refusal does not name $target"
        grep -q "fusefat" "$WORK/err.txt" || fail "the refusal does not name fusefat"
    done
    [ "$(md5sum < "$IMAGE")" = "$sum" ] || fail "the image's bytes changed"
    ;;
accepted)
    for row in config-with-a-folder menu-module-with-a-relative-configuration \
        path-with-vesamenu a-32-bit-kernel sample-64-bit-kernel; do
        if [ "$row" = a-32-bit-kernel ] && [ ! -f "$KERNEL32" ]; then
            echo "$row: left out, missing $KERNEL32 (package debian-installer-12-netboot-i386)"
            continue
        fi
        rm -rf "$WORK/tree" "$IMAGE"
        "$SCRIPTS/make-sample-tree.sh" "$WORK/tree" "$TITLE"
        configure "$row"
        make_image
        cat "$WORK/out.txt" "$WORK/err.txt"
        expect_code 0
        line=$(grep -m1 '^Boots under: ' "$WORK/out.txt") || fail "$row: no \"Boots under:\" line"
        # The firmwares only: the notes after ";" name where it does not start.
        line=${line%%;*}
        named=""
        case $line in *"BIOS (legacy mode)"*) named="BIOS" ;; esac
        case $line in *"64-bit UEFI"*) named="$named,UEFI x64" ;; esac
        case $line in *"32-bit UEFI"*) named="$named,UEFI ia32" ;; *) without_ia32 ;; esac
        try "$IMAGE"
        expect_code 0
        IFS=,
        for firmware in ${named#,}; do
            expect_in "$firmware" "kernel started"
        done
        unset IFS
        echo "$row: the kernel started under ${named#,}"
    done
    ;;
*) echo "unknown case $CASE"; exit 2 ;;
esac
echo "$CASE: as expected"
