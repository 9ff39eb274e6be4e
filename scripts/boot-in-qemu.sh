#!/bin/sh
# Boots a disk image in QEMU without a screen and waits for a text on the
# serial console. Prints the line it saw; fails when the time runs out.
# Usage: boot-in-qemu.sh IMAGE TEXT [SECONDS]
set -eu

IMAGE=${1:?usage: boot-in-qemu.sh IMAGE TEXT [SECONDS]}
TEXT=${2:?usage: boot-in-qemu.sh IMAGE TEXT [SECONDS]}
LIMIT=${3:-60}

WORK=$(mktemp -d)
SERIAL="$WORK/serial.log"
: > "$SERIAL"
QEMU_PID=""
cleanup() {
    if [ -n "$QEMU_PID" ]; then kill "$QEMU_PID" 2>/dev/null || true; wait "$QEMU_PID" 2>/dev/null || true; fi
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

# TCG, not KVM: it boots SYSLINUX in about a second and works inside
# virtual machines whose KVM cannot run real-mode loaders.
# snapshot=on: the boot must not change the image it proves.
qemu-system-i386 -nographic -machine accel=tcg -m 128 \
    -drive "file=$IMAGE,format=raw,snapshot=on" \
    -serial "file:$SERIAL" -monitor none -no-reboot </dev/null >/dev/null 2>&1 &
QEMU_PID=$!

ticks=$((LIMIT * 5))
while [ "$ticks" -gt 0 ]; do
    if grep -aqF "$TEXT" "$SERIAL"; then
        echo "menu title seen on the serial console: $TEXT"
        exit 0
    fi
    if ! kill -0 "$QEMU_PID" 2>/dev/null; then break; fi
    sleep 0.2
    ticks=$((ticks - 1))
done
echo "did not see \"$TEXT\" within $LIMIT s; serial console ended with:" >&2
tail -c 2000 "$SERIAL" | tr -c '[:print:]\n' '.' >&2
echo >&2
exit 1
