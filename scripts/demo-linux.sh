#!/bin/sh
# The whole road on Linux: set up, build, make a sample tree, prepare an
# image with brinlo-usb, and try it: boot it in QEMU under each firmware
# it claims until its kernel starts (brinlo-usb --try).
# Usage: demo-linux.sh [WORK_DIR]
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=${1:-$ROOT/build/demo}
TITLE="Brinlo Sample Boot Menu"

"$ROOT/scripts/install-deps.sh"
cd "$ROOT"
cmake --preset host >/dev/null
cmake --build --preset host --target brinlo-usb

rm -rf "$WORK"
mkdir -p "$WORK"
"$ROOT/scripts/make-sample-tree.sh" "$WORK/tree" "$TITLE"
"$ROOT/build/host/linux/brinlo-usb" --source "$WORK/tree" --create-image 64M --yes "$WORK/brinlo.img"
"$ROOT/build/host/linux/brinlo-usb" --try "$WORK/brinlo.img"
