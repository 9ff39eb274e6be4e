#!/bin/sh
# Times brinlo-usb against a bare `mcopy -s` of the same tree and against a
# sequential write of the same number of bytes, on this machine, in one run.
# Usage: benchmark-linux.sh [BRINLO_USB] [TREE_MiB] [FILES]
set -eu

HERE=$(cd "$(dirname "$0")" && pwd)
BRINLO_USB=${1:-$HERE/../build/host/linux/brinlo-usb}
TREE_MIB=${2:-1024}
FILES=${3:-3000}
WORK=${BENCH_DIR:-$(mktemp -d)}
trap 'rm -rf "$WORK"' EXIT INT TERM
export MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8

[ -x "$BRINLO_USB" ] || { echo "build brinlo-usb first: $BRINLO_USB" >&2; exit 1; }

# The tree: the sample's isolinux, and server and linux filled with files
# of assorted sizes in nested folders, about TREE_MIB in all.
echo "generating a tree of about $TREE_MIB MiB in $FILES files..." >&2
"$HERE/make-sample-tree.sh" "$WORK/tree" >/dev/null
head -c $((8 * 1024 * 1024)) /dev/urandom > "$WORK/random.bin"
avg=$((TREE_MIB * 1024 * 1024 / FILES))
i=0
while [ "$i" -lt "$FILES" ]; do
    top=server; [ $((i % 3)) -eq 0 ] && top=linux
    dir="$WORK/tree/$top/group-$((i % 40))/set-$((i % 7))"
    mkdir -p "$dir"
    # Sizes from a tenth to nearly twice the average, averaging out.
    size=$(( avg / 10 + (i * 7919 % 19) * avg / 10 ))
    offset=$(( (i * 4099) % (8 * 1024 * 1024 - size % (8 * 1024 * 1024)) ))
    dd if="$WORK/random.bin" of="$dir/file-$i.dat" bs=64K iflag=skip_bytes,count_bytes \
        skip="$offset" count="$size" status=none 2>/dev/null || head -c "$size" /dev/urandom > "$dir/file-$i.dat"
    i=$((i + 1))
done
rm "$WORK/random.bin"
TREE_BYTES=$(du -sb "$WORK/tree" | cut -f1)
TREE_COUNT=$(find "$WORK/tree" -type f | wc -l)
IMAGE_MIB=$(( TREE_BYTES / 1024 / 1024 * 5 / 4 + 64 ))
echo "tree: $TREE_COUNT files, $TREE_BYTES bytes; images of $IMAGE_MIB MiB" >&2

fresh_image() {
    rm -f "$1"
    truncate -s "${IMAGE_MIB}M" "$1"
    mkfs.fat -F 32 "$1" >/dev/null
}

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

# Warm the page cache so the first contender does not pay for the rest.
find "$WORK/tree" -type f -exec cat {} + > /dev/null

fresh_image "$WORK/brinlo.img"
t0=$(now)
/usr/bin/time -v -o "$WORK/time.txt" "$BRINLO_USB" --source "$WORK/tree" --yes "$WORK/brinlo.img" \
    >/dev/null 2>"$WORK/brinlo.log" || { cat "$WORK/brinlo.log" >&2; exit 1; }
t1=$(now)
BRINLO_S=$(elapsed "$t0" "$t1")
BRINLO_RSS=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$WORK/time.txt")
rm -f "$WORK/brinlo.img"

fresh_image "$WORK/mcopy.img"
t0=$(now)
mcopy -s -D o -i "$WORK/mcopy.img" "$WORK/tree/isolinux" "$WORK/tree/server" "$WORK/tree/linux" ::/
t1=$(now)
MCOPY_S=$(elapsed "$t0" "$t1")
rm -f "$WORK/mcopy.img"

fresh_image "$WORK/seq.img"
t0=$(now)
dd if=/dev/zero of="$WORK/seq.img" bs=4M iflag=count_bytes count="$TREE_BYTES" conv=notrunc status=none
t1=$(now)
SEQ_S=$(elapsed "$t0" "$t1")
rm -f "$WORK/seq.img"

# Peak memory on a tree a hundred times smaller, to show it does not grow.
fresh_image "$WORK/small.img"
"$HERE/make-sample-tree.sh" "$WORK/small" >/dev/null
/usr/bin/time -v -o "$WORK/time-small.txt" "$BRINLO_USB" --source "$WORK/small" --yes "$WORK/small.img" \
    >/dev/null 2>&1
SMALL_RSS=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$WORK/time-small.txt")

echo "tree:                    $TREE_COUNT files, $((TREE_BYTES / 1048576)) MiB"
echo "brinlo-usb:              $BRINLO_S s"
echo "bare mcopy -s:           $MCOPY_S s"
echo "sequential write (dd):   $SEQ_S s"
echo "ratio brinlo/mcopy:      $(ratio "$BRINLO_S" "$MCOPY_S")"
echo "ratio brinlo/sequential: $(ratio "$BRINLO_S" "$SEQ_S")"
echo "peak RSS brinlo-usb:     $BRINLO_RSS KiB (sample tree: $SMALL_RSS KiB)"
