#!/bin/sh
# Times brinlo-usb against a bare `mcopy -s` of the same tree and against a
# sequential write of the same number of bytes, on this machine, in one run.
# Each is run ROUNDS times (default 3), in turn, and the median is shown.
# Usage: benchmark-linux.sh [BRINLO_USB] [TREE_MiB] [FILES]
set -eu

HERE=$(cd "$(dirname "$0")" && pwd)
BRINLO_USB=${1:-$HERE/../build/host/linux/brinlo-usb}
TREE_MIB=${2:-1024}
FILES=${3:-3000}
ROUNDS=${ROUNDS:-3}
# BENCH_DIR keeps the tree for the next run, which then reuses it.
if [ -n "${BENCH_DIR:-}" ]; then
    WORK=$BENCH_DIR
    mkdir -p "$WORK"
else
    WORK=$(mktemp -d)
    trap 'rm -rf "$WORK"' EXIT INT TERM
fi
export MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8

[ -x "$BRINLO_USB" ] || { echo "build brinlo-usb first: $BRINLO_USB" >&2; exit 1; }

# The tree: the sample's isolinux, and server and linux filled with files
# of assorted sizes in nested folders, about TREE_MIB in all.
if [ ! -d "$WORK/tree" ]; then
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
fi
TREE_BYTES=$(du -sb "$WORK/tree" | cut -f1)
TREE_COUNT=$(find "$WORK/tree" -type f | wc -l)
IMAGE_MIB=$(( TREE_BYTES / 1024 / 1024 * 5 / 4 + 64 ))
echo "tree: $TREE_COUNT files, $TREE_BYTES bytes; images of $IMAGE_MIB MiB" >&2

# Each contender starts with no dirty pages left by the one before, and
# its time runs until its data is on the disk (sync): page-cache writeback
# otherwise lands on whoever comes next and the numbers wander by 3x.
fresh_image() {
    rm -f "$1"
    sync
    truncate -s "${IMAGE_MIB}M" "$1"
    mkfs.fat -F 32 "$1" >/dev/null
    sync
}

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Warm the page cache so the first contender does not pay for the rest.
find "$WORK/tree" -type f -exec cat {} + > /dev/null

run_brinlo() {
    /usr/bin/time -v -o "$WORK/time.txt" "$BRINLO_USB" --source "$WORK/tree" --yes "$1" \
        >/dev/null 2>"$WORK/brinlo.log" || { cat "$WORK/brinlo.log" >&2; exit 1; }
}
run_mcopy() {
    mcopy -s -D o -i "$1" "$WORK/tree/isolinux" "$WORK/tree/server" "$WORK/tree/linux" ::/
}
run_sequential() {
    dd if=/dev/zero of="$1" bs=4M iflag=count_bytes count="$TREE_BYTES" conv=notrunc status=none
}

BRINLO_TIMES=""
MCOPY_TIMES=""
SEQ_TIMES=""
round=1
while [ "$round" -le "$ROUNDS" ]; do
    for contender in brinlo mcopy sequential; do
        fresh_image "$WORK/bench.img"
        t0=$(now)
        "run_$contender" "$WORK/bench.img"
        sync
        t1=$(now)
        t=$(elapsed "$t0" "$t1")
        echo "round $round: $contender $t s" >&2
        case $contender in
            brinlo) BRINLO_TIMES="$BRINLO_TIMES $t" ;;
            mcopy) MCOPY_TIMES="$MCOPY_TIMES $t" ;;
            sequential) SEQ_TIMES="$SEQ_TIMES $t" ;;
        esac
    done
    round=$((round + 1))
done
rm -f "$WORK/bench.img"
# shellcheck disable=SC2086
BRINLO_S=$(median $BRINLO_TIMES)
# shellcheck disable=SC2086
MCOPY_S=$(median $MCOPY_TIMES)
# shellcheck disable=SC2086
SEQ_S=$(median $SEQ_TIMES)
BRINLO_RSS=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$WORK/time.txt")

# Peak memory on a tree a hundred times smaller, to show it does not grow.
fresh_image "$WORK/small.img"
rm -rf "$WORK/small"
"$HERE/make-sample-tree.sh" "$WORK/small" >/dev/null
/usr/bin/time -v -o "$WORK/time-small.txt" "$BRINLO_USB" --source "$WORK/small" --yes "$WORK/small.img" \
    >/dev/null 2>&1
SMALL_RSS=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$WORK/time-small.txt")

echo "tree:                    $TREE_COUNT files, $((TREE_BYTES / 1048576)) MiB"
echo "brinlo-usb:              $BRINLO_S s (median of $ROUNDS:$BRINLO_TIMES)"
echo "bare mcopy -s:           $MCOPY_S s (median of $ROUNDS:$MCOPY_TIMES)"
echo "sequential write (dd):   $SEQ_S s (median of $ROUNDS:$SEQ_TIMES)"
echo "ratio brinlo/mcopy:      $(ratio "$BRINLO_S" "$MCOPY_S")"
echo "ratio brinlo/sequential: $(ratio "$BRINLO_S" "$SEQ_S")"
echo "peak RSS brinlo-usb:     $BRINLO_RSS KiB (sample tree: $SMALL_RSS KiB)"
