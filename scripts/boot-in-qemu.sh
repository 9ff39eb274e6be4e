#!/bin/sh
# Boots a disk image in QEMU without a screen and waits for a text on the
# serial console. Prints the line it saw; fails when the time runs out.
# Usage: boot-in-qemu.sh [--uefi | --uefi32] [--usb-xhci] IMAGE TEXT [SECONDS]
#   --uefi      64-bit UEFI firmware (Debian's OVMF) instead of SeaBIOS
#   --uefi32    32-bit UEFI firmware (Debian's OVMF32, package ovmf-ia32)
#   --usb-xhci  the image as a USB stick behind an xHCI controller
set -eu

USAGE="usage: boot-in-qemu.sh [--uefi | --uefi32] [--usb-xhci] IMAGE TEXT [SECONDS]"
FIRMWARE=bios
ATTACH=disk
while [ $# -gt 0 ]; do
    case $1 in
        --uefi) FIRMWARE=uefi; shift ;;
        --uefi32) FIRMWARE=uefi32; shift ;;
        --usb-xhci) ATTACH=xhci; shift ;;
        --*) echo "$USAGE" >&2; exit 2 ;;
        *) break ;;
    esac
done
IMAGE=${1:?$USAGE}
TEXT=${2:?$USAGE}
LIMIT=${3:-60}
OVMF=${OVMF:-/usr/share/ovmf/OVMF.fd}
OVMF32_CODE=${OVMF32_CODE:-/usr/share/OVMF/OVMF32_CODE_4M.secboot.fd}
OVMF32_VARS=${OVMF32_VARS:-/usr/share/OVMF/OVMF32_VARS_4M.fd}

WORK=$(mktemp -d)
SERIAL="$WORK/serial.log"
: > "$SERIAL"
QEMU_PID=""
cleanup() {
    if [ -n "$QEMU_PID" ]; then kill "$QEMU_PID" 2>/dev/null || true; wait "$QEMU_PID" 2>/dev/null || true; fi
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

# snapshot=on: the boot must not change the image it proves.
DRIVE="file=$IMAGE,format=raw,snapshot=on"
if [ "$ATTACH" = xhci ]; then
    set -- -drive "$DRIVE,if=none,id=stick" -device qemu-xhci -device usb-storage,drive=stick
else
    set -- -drive "$DRIVE"
fi
if [ "$FIRMWARE" = uefi ]; then
    [ -f "$OVMF" ] || { echo "missing $OVMF (package ovmf)" >&2; exit 1; }
    # OVMF is 64-bit and draws its console on the serial line too.
    QEMU=qemu-system-x86_64
    set -- "$@" -bios "$OVMF" -m 256
elif [ "$FIRMWARE" = uefi32 ]; then
    for f in "$OVMF32_CODE" "$OVMF32_VARS"; do
        [ -f "$f" ] || { echo "missing $f (package ovmf-ia32)" >&2; exit 1; }
    done
    # Debian builds the 32-bit firmware only with Secure Boot support, which
    # needs SMM on q35; the empty variable store enrols no keys, so Secure
    # Boot stays off. The store is copied: the firmware writes to it.
    cp "$OVMF32_VARS" "$WORK/vars.fd"
    QEMU=qemu-system-i386
    set -- "$@" -machine q35,smm=on -global driver=cfi.pflash01,property=secure,value=on \
        -drive "if=pflash,format=raw,unit=0,file=$OVMF32_CODE,readonly=on" \
        -drive "if=pflash,format=raw,unit=1,file=$WORK/vars.fd" -m 256
else
    QEMU=qemu-system-i386
    set -- "$@" -m 128
fi

# TCG, not KVM: it boots SYSLINUX in about a second and works inside
# virtual machines whose KVM cannot run real-mode loaders.
"$QEMU" -nographic -machine accel=tcg "$@" \
    -serial "file:$SERIAL" -monitor none -no-reboot </dev/null >/dev/null 2>&1 &
QEMU_PID=$!

# The firmware's console puts cursor moves between the letters it draws;
# they go before matching.
plain() {
    sed 's/\x1b\[[0-9;?=]*[A-Za-z]//g' "$SERIAL" | tr -d '\000'
}

ticks=$((LIMIT * 5))
while [ "$ticks" -gt 0 ]; do
    if plain | grep -aqF "$TEXT"; then
        echo "menu title seen on the serial console ($FIRMWARE, $ATTACH): $TEXT"
        exit 0
    fi
    if ! kill -0 "$QEMU_PID" 2>/dev/null; then break; fi
    sleep 0.2
    ticks=$((ticks - 1))
done
echo "did not see \"$TEXT\" within $LIMIT s ($FIRMWARE, $ATTACH); serial console ended with:" >&2
plain | tail -c 2000 | tr -c '[:print:]\n' '.' >&2
echo >&2
exit 1
