#!/bin/sh
# Runs the Windows drive preparation under Wine onto drive R:, puts what
# it left there into a FAT32 partition of a disk image with mkfs.fat and
# mcopy -s, and boots that image under 64-bit OVMF until the tree's menu
# title shows: the UEFI half the program wrote itself works.
# Usage: windows-uefi-boot.sh EFI_WIN32_TESTS SCRIPTS_DIR
set -eu

TESTS=$1
SCRIPTS=$2
TITLE="Brinlo UEFI from Windows"  # the test tree's, efi_loader_test.cpp

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
export MTOOLS_SKIP_CHECK=1
mkdir "$WORK/drive"

# Wine sees the host's root as Z:.
BRINLO_EFI_DRIVE_OUT="Z:$(echo "$WORK/drive" | tr / '\\')" \
    "$SCRIPTS/wine-run.sh" "$TESTS" \
    --gtest_filter=EfiLoaderTest.WritesTheUefiLoaderAfterTheStepsAndSaysSo
[ -f "$WORK/drive/EFI/BOOT/BOOTX64.EFI" ] || {
    echo "the run left no \\EFI\\BOOT\\BOOTX64.EFI on the drive" >&2
    exit 1
}

# One FAT32 partition from 1 MiB, as on a stick.
IMAGE="$WORK/disk.img"
truncate -s 64M "$IMAGE"
echo 'start=2048, type=c, bootable' | /usr/sbin/sfdisk --quiet "$IMAGE"
/usr/sbin/mkfs.fat -F 32 --offset 2048 "$IMAGE" $((63 * 1024)) >/dev/null
mcopy -s -i "$IMAGE@@1M" "$WORK/drive/"* ::/
mdir -/ -i "$IMAGE@@1M" ::/EFI

"$SCRIPTS/boot-in-qemu.sh" --uefi "$IMAGE" "$TITLE" 120
