#!/bin/sh
# Times brinlo-usb --create-image (the FAT writer) on this machine, side by
# side in one run, against a sequential write of the same bytes (dd) and
# the bare mtools pipeline (mkfs.fat, mcopy -s, syslinux), on three trees:
#   (a) an installer repository of about 1 GiB, (b) 20,000 files of
#   1-8 KiB in deep folders, (c) one 3.9 GiB file;
# then 14,000 long similar names against as many short ones, and peak
# memory on tree (b) against the sample tree. Each contender runs ROUNDS
# times (default 3), one at a time and in turn, and the median is shown;
# dd copies the tree's bytes, gathered beforehand into one file.
# Usage: benchmark-linux.sh [BRINLO_USB]
#   ROUNDS=N       rounds per contender
#   BENCH_SCALE=P  trees at P percent of their counts and sizes (quick run: 5)
#   BENCH_DIR=DIR  where trees and images go; the trees stay for the next
#                  run, which reuses them (default: a temporary folder)
set -eu

HERE=$(cd "$(dirname "$0")" && pwd)
BRINLO_USB=${1:-$HERE/../build/host/linux/brinlo-usb}
ROUNDS=${ROUNDS:-3}
SCALE=${BENCH_SCALE:-100}
if [ -n "${BENCH_DIR:-}" ]; then
    WORK=$BENCH_DIR
    mkdir -p "$WORK"
    cleanup() {
        rm -f "$WORK/out.img" "$WORK/repo.bin" "$WORK/small.bin" "$WORK/big.bin" \
            "$WORK/rss.txt" "$WORK/brinlo.log"
    }
else
    WORK=$(mktemp -d)
    cleanup() { rm -rf "$WORK"; }
fi
trap cleanup EXIT
trap 'exit 130' INT TERM
export MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8

[ -x "$BRINLO_USB" ] || { echo "build brinlo-usb first: $BRINLO_USB" >&2; exit 1; }
for tool in mkfs.fat mcopy mmd syslinux /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh)" >&2; exit 1; }
done

# Trees at full scale take about 5.1 GiB; the largest image 5 GiB more and
# its tree's bytes in one file for dd 3.9 GiB more.
need_mib=$((14500 * SCALE / 100 + 500))
have_mib=$(df -Pm "$WORK" | awk 'NR == 2 { print $4 }')
if [ "$have_mib" -lt "$need_mib" ]; then
    echo "$WORK has $have_mib MiB free, the run needs about $need_mib MiB (set BENCH_DIR)" >&2
    exit 1
fi

# A tree made at another scale is made anew.
tree() {
    if [ "$(cat "$WORK/$1.scale" 2>/dev/null)" != "$SCALE" ]; then
        echo "making tree $1 at $SCALE%..." >&2
        rm -f "$WORK/$1.scale"
        "$HERE/make-benchmark-tree.sh" "$1" "$WORK/$1" "$SCALE"
        echo "$SCALE" > "$WORK/$1.scale"
    fi
}
files_of() { find "$WORK/$1" -type f | wc -l; }
bytes_of() { find "$WORK/$1" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s }'; }
# Room for the data, a cluster's slack and a directory entry per file,
# and the FATs.
image_mib() { echo $(($2 * 5 / 4 / 1048576 + $1 / 128 + 64)); }

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t ? "ok" : "MISSED") }'; }

# The contenders. Each starts with no dirty pages left by the one before,
# and its time runs until its data is on the disk (sync): page-cache
# writeback otherwise lands on whoever comes next.
run_brinlo() {  # TREE IMAGE MIB BYTES
    /usr/bin/time -f %M -o "$WORK/rss.txt" \
        "$BRINLO_USB" --source "$WORK/$1" --create-image "${3}M" --yes "$2" \
        >/dev/null 2>"$WORK/brinlo.log" || { cat "$WORK/brinlo.log" >&2; exit 1; }
}
run_dd() {  # TREE FILE MIB BYTES: the tree's own bytes, from one file
    dd if="$WORK/$1.bin" of="$2" bs=4M conv=fsync status=none
    [ "$(stat -c %s "$2")" = "$4" ] || { echo "dd wrote $(stat -c %s "$2") bytes, not $4" >&2; exit 1; }
}
run_mtools() {  # TREE IMAGE MIB BYTES: the same layout, the volume at 1 MiB as brinlo-usb puts it
    src=$WORK/$1 img=$2
    truncate -s "${3}M" "$img"
    mkfs.fat -F 32 --offset 2048 -h 2048 "$img" >/dev/null
    mmd -i "$img@@1M" ::/els
    mcopy -i "$img@@1M" "$src/isolinux/isolinux.cfg" ::/syslinux.cfg
    mcopy -i "$img@@1M" "$src/isolinux/initrd.gz" "$src/isolinux/menu.c32" ::/
    mcopy -s -i "$img@@1M" "$src/isolinux" ::/
    mcopy -s -i "$img@@1M" "$src/server" "$src/linux" ::/els/
    syslinux --install --offset 1048576 "$img"
}

# Runs each CONTENDER:TREE pair ROUNDS times, the pairs in turn within a
# round and each round starting one pair later, so that a slow spell of
# the machine's disk falls on all of them alike. Sets M1, M2... to the
# median times and R1, R2... to brinlo-usb's median peak RSS (KiB).
measure() {
    n=$#
    i=1
    for pair in "$@"; do
        eval "times_$i='' rss_$i=''"
        i=$((i + 1))
    done
    round=1
    while [ "$round" -le "$ROUNDS" ]; do
        k=0
        while [ "$k" -lt "$n" ]; do
            i=$(((round - 1 + k) % n + 1))
            eval "pair=\${$i}"
            contender=${pair%%:*} t=${pair#*:}
            bytes=$(bytes_of "$t")
            mib=$(image_mib "$(files_of "$t")" "$bytes")
            # The source comes from the page cache for everyone.
            find "$WORK/$t" "$WORK/$t.bin" -type f -exec cat {} + >/dev/null 2>&1 || true
            rm -f "$WORK/out.img"
            sync
            t0=$(now)
            "run_$contender" "$t" "$WORK/out.img" "$mib" "$bytes"
            sync
            t1=$(now)
            took=$(elapsed "$t0" "$t1")
            echo "  round $round: $contender on $t $took s" >&2
            eval "times_$i=\"\$times_$i $took\""
            [ "$contender" = brinlo ] && eval "rss_$i=\"\$rss_$i $(cat "$WORK/rss.txt")\""
            k=$((k + 1))
        done
        round=$((round + 1))
    done
    rm -f "$WORK/out.img"
    sync
    i=1
    while [ "$i" -le "$n" ]; do
        eval "M$i=\$(median \$times_$i) R$i=\$(median \$rss_$i)"
        i=$((i + 1))
    done
}

started=$(now)
ROWS=""
for t in repo small big; do
    tree "$t"
    find "$WORK/$t" -type f -exec cat {} + >"$WORK/$t.bin"
    measure "brinlo:$t" "dd:$t" "mtools:$t"
    rm -f "$WORK/$t.bin"
    eval "RSS_$t=\$R1 FILES_$t=\$(files_of \$t)"
    ROWS="$ROWS$t $(files_of "$t") $(($(bytes_of "$t") / 1048576)) $M1 $M2 $M3 $R1
"
done

tree names-long
tree names-short
rm -rf "$WORK/sample"
"$HERE/make-sample-tree.sh" "$WORK/sample" >/dev/null
measure brinlo:names-long brinlo:names-short brinlo:sample
names_long_s=$M1 names_long_rss=$R1 names_short_s=$M2 names_short_rss=$R2 sample_rss=$R3
FILES_names_long=$(files_of names-long)
FILES_sample=$(files_of sample)
rm -rf "$WORK/sample"
if [ -z "${BENCH_DIR:-}" ]; then
    rm -rf "$WORK"/repo "$WORK"/small "$WORK"/big "$WORK"/names-long "$WORK"/names-short
fi
finished=$(now)

# shellcheck disable=SC2154 # set by eval above
{
    echo
    echo "$("$BRINLO_USB" --version | head -1), $(nproc) cores, scale $SCALE%;" \
        "median of $ROUNDS synced runs, one contender at a time; $(elapsed "$started" "$finished") s in all"
    printf '%-16s %6s %6s %8s %8s %8s %11s %14s %9s\n' \
        tree files MiB brinlo dd mtools brinlo/dd brinlo/mtools "peak RSS"
    echo "$ROWS" | while read -r t files mib b d m rss; do
        [ -n "$t" ] || continue
        case $t in
            repo) name="(a) repository" target=1.3 ;;
            small) name="(b) small files" target=3 ;;
            big) name="(c) one file" target=1.3 ;;
        esac
        r_dd=$(ratio "$b" "$d") r_m=$(ratio "$b" "$m")
        printf '%-16s %6s %6s %7ss %7ss %7ss %4s %-6s %6s %-7s %6s KiB\n' "$name" "$files" "$mib" "$b" "$d" "$m" \
            "$r_dd" "$(verdict "$r_dd" "$target")" "$r_m" "$(verdict "$r_m" 0.999)" "$rss"
    done
    r_names=$(ratio "$names_long_s" "$names_short_s")
    echo "names: $((FILES_names_long - FILES_sample)) long ${names_long_s}s ($names_long_rss KiB)," \
        "as many short ${names_short_s}s ($names_short_rss KiB): long/short $r_names $(verdict "$r_names" 2)"
    per_file=$(awk -v a="$RSS_small" -v b="$sample_rss" -v n="$FILES_small" -v m="$FILES_sample" \
        'BEGIN { printf "%.3f", (a - b) / (n - m) }')
    echo "memory: peak RSS $sample_rss KiB on the sample tree ($FILES_sample files)," \
        "$RSS_small KiB on (b) ($FILES_small files): $per_file KiB per file $(verdict "$per_file" 0.5)"
}
