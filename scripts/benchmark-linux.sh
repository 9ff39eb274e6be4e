#!/bin/bash
# Times brinlo-usb --create-image (the FAT writer) against two floors that
# write the same bytes without a file system:
#   floor 1  dd of one prepared file holding the tree's bytes;
#   floor 2  cat of the tree's files, in the order the tool walks them,
#            piped into dd: the same reads and writes, file by file;
# and beside them the bare mtools pipeline (mkfs.fat, mcopy -s, syslinux),
# brinlo-usb --verify, and brinlo-usb onto an existing FAT volume against
# bare mcopy -s onto the same kind of volume. Trees:
#   (a) an installer repository of about 1 GiB in ~3,000 files,
#   (b) 20,000 files of 1-8 KiB in deep folders, (c) one 3.9 GiB file;
# then 14,000 long names against as many 8.3 ones, a scaling run of tiny
# files (µs per file at 10,000 against 1,000,000, and the peak memory), and
# the check of an existing volume before the first write, alone: a FAT32
# image of 1,000,000 tiny files (32 GiB, sparse) against one of 10,000;
# then, as root, four image targets on a tmpfs in one run against one on
# trees (a) and (b), and --list with 16 loop devices against lsblk.
#
# Every contender of a tree runs once per round, one at a time, timed until
# its output is synced. A first round warms the caches and is discarded;
# the next ROUNDS alternate the order (forwards, backwards), so that a slow
# spell of the shared disk falls on all alike. Ratios are paired within a
# round and shown as median (min-max).
#
# Usage: benchmark-linux.sh [BRINLO_USB]
#   ROUNDS=N          rounds counted, after the warm-up (default 5)
#   BENCH_SCALE=P     trees at P percent of their counts and sizes (quick: 5)
#   SCALING_FILES=N   files of the large scaling run (default 1,000,000 at
#                     BENCH_SCALE percent); 0 skips the scaling run
#   SCALING_ROUNDS=N  rounds of the scaling run (default ROUNDS)
#   CHECK_FILES=N     files on the large volume of the check's run (default
#                     1,000,000 at BENCH_SCALE percent); 0 skips that run
#   BENCH_MTOOLS=0    leaves out the mtools pipeline
#   BENCH_TREES=LIST  the trees to run, of "repo small big" (default all, empty none);
#                     with only some, the names' run is left out too
#   BENCH_COLD=1      drops the page cache (as root) before every timed run,
#                     so that the sources are read from the disk; floor 1
#                     then reads its prepared file from the disk as well
#   BENCH_SEVERAL=0   leaves out four targets against one, and --list against
#                     lsblk (they need root); BENCH_SEVERAL=only runs just them
#   BENCH_DIR=DIR     where trees and images go (default: a temporary
#                     folder); trees are removed after their run either way
#   BENCH_LOG=FILE    every timing, one line each (default: DIR/times.log)
# Needs only the project's Debian packages: dosfstools, mtools, syslinux,
# time, python3 (for the scaling tree), coreutils and findutils.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
BRINLO_USB=$(realpath "${1:-$HERE/../build/host/linux/brinlo-usb}")
ROUNDS=${ROUNDS:-5}
SCALE=${BENCH_SCALE:-100}
SCALING_FILES=${SCALING_FILES:-$((1000000 * SCALE / 100))}
SCALING_ROUNDS=${SCALING_ROUNDS:-$ROUNDS}
CHECK_FILES=${CHECK_FILES:-$((1000000 * SCALE / 100))}
MTOOLS=${BENCH_MTOOLS:-1}
TREES=${BENCH_TREES-repo small big}
COLD=${BENCH_COLD:-0}
if [ "$COLD" = 1 ] && ! { [ -w /proc/sys/vm/drop_caches ] && sync && echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
    echo "BENCH_COLD=1 needs to drop the page cache (root)" >&2
    exit 1
fi
SEVERAL=${BENCH_SEVERAL:-1}
if [ -n "${BENCH_DIR:-}" ]; then
    WORK=$BENCH_DIR
    mkdir -p "$WORK"
    cleanup() { rm -rf "${WORK:?}"/tree-* "$WORK"/out.img "$WORK"/check.img "$WORK"/floor.bin "$WORK"/walk.list "$WORK"/rss.txt; }
else
    WORK=$(mktemp -d)
    cleanup() { rm -rf "${WORK:?}"; }
fi
LOG=${BENCH_LOG:-$WORK/times.log}
# The section of several targets leaves loop devices and a tmpfs behind
# only until the script ends, however it ends.
LOOPS=()
TMPFS=""
finish() {
    local loop
    for loop in "${LOOPS[@]}"; do losetup -d "$loop" 2>/dev/null || true; done
    if [ -n "$TMPFS" ]; then umount "$TMPFS" 2>/dev/null || true; fi
    cleanup
}
trap finish EXIT
trap 'exit 130' INT TERM
export MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8

[ "$ROUNDS" -ge 1 ] || { echo "ROUNDS must be at least 1" >&2; exit 1; }
[ -x "$BRINLO_USB" ] || { echo "build brinlo-usb first: $BRINLO_USB" >&2; exit 1; }
for tool in mkfs.fat mcopy mmd syslinux python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh)" >&2; exit 1; }
done

# The largest moment: tree (c), its bytes again for floor 1 and an image.
need_mib=$((3994 * 3 * SCALE / 100 + 600))
scaling_mib=$((SCALING_FILES * 9 / 1024 + 200))  # tree and image: 4 KiB blocks each
[ "$scaling_mib" -gt "$need_mib" ] && need_mib=$scaling_mib
check_mib=$((CHECK_FILES * 9 / 1024 + 200))  # the tree, then the image's written blocks
[ "$check_mib" -gt "$need_mib" ] && need_mib=$check_mib
have_mib=$(df -Pm "$WORK" | awk 'NR == 2 { print $4 }')
if [ "$have_mib" -lt "$need_mib" ]; then
    echo "$WORK has $have_mib MiB free, the run needs about $need_mib MiB (set BENCH_DIR)" >&2
    exit 1
fi
: >"$LOG"

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"$1\", $2 }"; }
# median, then min and max, of the numbers given
stats() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%s %s %s\n", m, v[1], v[NR] }'; }
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t ? "met" : "MISSED") }'; }

files_of() { find "$1" -type f | wc -l; }
bytes_of() { find "$1" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s }'; }
# Room for the data, a cluster's slack and a directory entry per file, and the FATs.
image_mib() { echo $(($2 * 5 / 4 / 1048576 + $1 * 5 / 1024 + 64)); }

# The tree's files in the order brinlo-usb walks them: the three root
# files, then isolinux, server and linux, each in directory order.
walk_list() {
    local src=$1
    {
        printf '%s\0' "$src/isolinux/isolinux.cfg" "$src/isolinux/initrd.gz" "$src/isolinux/menu.c32"
        find "$src/isolinux" "$src/server" "$src/linux" -type f -print0
    } >"$WORK/walk.list"
}

# The contenders: SRC IMAGE MIB BYTES. brinlo-usb's peak memory goes to rss.txt.
run_brinlo() {
    /usr/bin/time -f %M -o "$WORK/rss.txt" \
        "$BRINLO_USB" --source "$1" --create-image "${3}M" --yes "$2" >/dev/null 2>"$WORK/brinlo.log" ||
        { cat "$WORK/brinlo.log" >&2; exit 1; }
}
run_verify() {
    "$BRINLO_USB" --source "$1" --create-image "${3}M" --verify --yes "$2" >/dev/null 2>"$WORK/brinlo.log" ||
        { cat "$WORK/brinlo.log" >&2; exit 1; }
}
# onto a FAT32 volume made beforehand (untimed), as a partition would be
prep_existing() { truncate -s "${3}M" "$2" && mkfs.fat -F 32 "$2" >/dev/null; }
run_existing() {
    /usr/bin/time -f %M -o "$WORK/rss.txt" \
        "$BRINLO_USB" --source "$1" --yes "$2" >/dev/null 2>"$WORK/brinlo.log" ||
        { cat "$WORK/brinlo.log" >&2; exit 1; }
}
# bare mcopy -s of the same files to the same places on the same volume
prep_mcopy() { prep_existing "$@"; }
run_mcopy() {
    local src=$1 img=$2
    mmd -i "$img" ::/els
    mcopy -i "$img" "$src/isolinux/isolinux.cfg" ::/syslinux.cfg
    mcopy -i "$img" "$src/isolinux/initrd.gz" "$src/isolinux/menu.c32" ::/
    mcopy -s -i "$img" "$src/isolinux" ::/
    mcopy -s -i "$img" "$src/server" "$src/linux" ::/els/
}
# Both floors write what the tool copies: the tree, and the three root
# files a second time.
same_size() {
    [ "$(stat -c %s "$1")" = "$(stat -c %s "$WORK/floor.bin")" ] ||
        { echo "$2 wrote $(stat -c %s "$1") bytes, not $(stat -c %s "$WORK/floor.bin")" >&2; exit 1; }
}
run_floor1() {
    dd if="$WORK/floor.bin" of="$2" bs=4M conv=fsync status=none
    same_size "$2" dd
}
run_floor2() {
    xargs -0 cat <"$WORK/walk.list" | dd of="$2" bs=4M iflag=fullblock conv=fsync status=none
    same_size "$2" "cat | dd"
}
run_mtools() {  # the same layout, the volume at 1 MiB as brinlo-usb puts it
    local src=$1 img=$2
    truncate -s "${3}M" "$img"
    mkfs.fat -F 32 --offset 2048 -h 2048 "$img" >/dev/null
    mmd -i "$img@@1M" ::/els
    mcopy -i "$img@@1M" "$src/isolinux/isolinux.cfg" ::/syslinux.cfg
    mcopy -i "$img@@1M" "$src/isolinux/initrd.gz" "$src/isolinux/menu.c32" ::/
    mcopy -s -i "$img@@1M" "$src/isolinux" ::/
    mcopy -s -i "$img@@1M" "$src/server" "$src/linux" ::/els/
    syslinux --install --offset 1048576 "$img"
}

# measure NAME SRC CONTENDER...: the warm-up round, then ROUNDS rounds in
# alternating order. Sets T[contender] to its times, round by round, and
# R[contender] to its peak RSS (KiB) where it measures one.
declare -A T R
measure() {
    local name=$1 src=$2
    shift 2
    local contenders=("$@") files bytes mib round order c t0 t1 took i
    files=$(files_of "$src") bytes=$(bytes_of "$src")
    mib=$(image_mib "$files" "$bytes")
    T=() R=()
    for c in "${contenders[@]}"; do T[$c]="" R[$c]=""; done
    for ((round = 0; round <= ROUNDS; round++)); do
        order=("${contenders[@]}")
        if ((round % 2 == 0)); then
            order=()
            for ((i = ${#contenders[@]} - 1; i >= 0; i--)); do order+=("${contenders[i]}"); done
        fi
        for c in "${order[@]}"; do
            rm -f "$WORK/out.img" "$WORK/rss.txt"
            if declare -F "prep_$c" >/dev/null; then "prep_$c" "$src" "$WORK/out.img" "$mib" "$bytes"; fi
            [ -n "${NO_SYNC:-}" ] || sync
            if [ "$COLD" = 1 ]; then echo 3 >/proc/sys/vm/drop_caches; fi
            t0=$(now)
            "run_$c" "$src" "$WORK/out.img" "$mib" "$bytes"
            [ -n "${NO_SYNC:-}" ] || sync
            t1=$(now)
            took=$(calc %.3f "$t1 - $t0")
            echo "$name round $round $c $took" >>"$LOG"
            ((round == 0)) && continue
            T[$c]="${T[$c]} $took"
            if [ -s "$WORK/rss.txt" ]; then R[$c]="${R[$c]} $(cat "$WORK/rss.txt")"; fi
        done
    done
    rm -f "$WORK/out.img"
}

# paired ROUND-BY-ROUND ratio of two contenders: "median min max"
paired() {
    local -a a b r=()
    read -ra a <<<"${T[$1]}"
    read -ra b <<<"${T[$2]}"
    for ((i = 0; i < ${#a[@]}; i++)); do r+=("$(calc %.4f "${a[i]} / ${b[i]}")"); done
    stats "${r[@]}"
}
fmt_ratio() { read -r m lo hi <<<"$1"; printf '%.2f (%.2f–%.2f)' "$m" "$lo" "$hi"; }
# shellcheck disable=SC2086 # the numbers are one word each
med() { read -r m _ <<<"$(stats $1)"; echo "$m"; }

describe_machine() {
    local cpu mem disk fs
    cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
    mem=$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
    disk=$(df -P "$WORK" | awk 'NR == 2 { print $1 }')
    fs=$(df -PT "$WORK" | awk 'NR == 2 { print $2 }')
    echo "machine: $(nproc) cores of $cpu$(grep -q hypervisor /proc/cpuinfo && echo ', virtual'), $mem RAM;" \
        "$fs on $disk; Linux $(uname -r); load average at the start $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "tool: $("$BRINLO_USB" --version | head -1); scale $SCALE%; $ROUNDS rounds after a warm-up"
}

# Several targets, as root: four images on a tmpfs in one run against one,
# so that the shared disk plays no part; then --list with 16 loop devices
# against lsblk reading the same. Nothing there is dirty, so no syncs.
# Fills SEVERAL_ROWS, LIST_ROW and GOAL[several-*].
SEVERAL_ROWS=()
LIST_ROW="--list: not run (it needs root)"
run_targets() {  # SRC MIB COUNT: COUNT image targets in one run
    local images=() i
    for ((i = 1; i <= $3; i++)); do images+=("$TMPFS/$i.img"); done
    /usr/bin/time -f %M -o "$WORK/rss.txt" \
        "$BRINLO_USB" --source "$1" --create-image "${2}M" --yes "${images[@]}" >/dev/null 2>"$WORK/brinlo.log" ||
        { cat "$WORK/brinlo.log" >&2; exit 1; }
}
prep_one() { rm -f "$TMPFS"/*.img; }
prep_four() { rm -f "$TMPFS"/*.img; }
run_one() { run_targets "$1" "$3" 1; }
run_four() { run_targets "$1" "$3" 4; }
# Twenty listings each, for a time well above the clock's noise.
run_list() { for _ in {1..20}; do "$BRINLO_USB" --list >/dev/null; done; }
run_lsblk() { for _ in {1..20}; do lsblk --json --output-all >/dev/null; done; }
measure_several() {
    local kind name src files mib t m rss_one rss_four image i
    if [ "$(id -u)" != 0 ]; then
        return
    fi
    export NO_SYNC=1
    for kind in repo small; do
        src=$WORK/tree-$kind
        echo "making tree $kind at $SCALE% for several targets..." >&2
        "$HERE/make-benchmark-tree.sh" "$kind" "$src" "$SCALE"
        files=$(files_of "$src")
        mib=$(image_mib "$files" "$(bytes_of "$src")")
        TMPFS=$WORK/tmpfs
        mkdir -p "$TMPFS"
        mount -t tmpfs -o size=$((mib * 4 + 64))M tmpfs "$TMPFS"
        echo "measuring $kind: one target, four targets" >&2
        measure "several-$kind" "$src" one four
        umount "$TMPFS"
        TMPFS=""
        t=$(paired four one)
        rss_one=$(med "${R[one]}") rss_four=$(med "${R[four]}")
        m=$(calc %.4f "$rss_four / $rss_one")
        case $kind in repo) name="(a) repository" ;; small) name="(b) small files" ;; esac
        SEVERAL_ROWS+=("| $name | $files | $(med "${T[one]}") s | $(med "${T[four]}") s | $(fmt_ratio "$t") | $(calc %.1f "$rss_one / 1024") MiB | $(calc %.1f "$rss_four / 1024") MiB | $(calc %.2f "$m") |")
        read -r t _ <<<"$t"
        GOAL[several-$kind-time]="$(verdict "$t" 1.5) $(calc %.2f "$t")"
        GOAL[several-$kind-memory]="$(verdict "$m" 1.3) $(calc %.2f "$m")"
        rm -rf "$src"
    done
    # 16 disks of 8 MiB, each with an MBR and a FAT partition to probe.
    image=$WORK/list.img
    truncate -s 8M "$image"
    printf 'label: dos\nstart=2048, type=6\n' | sfdisk -q "$image"
    mkfs.fat --offset 2048 -n LISTED "$image" >/dev/null
    for ((i = 1; i <= 16; i++)); do
        cp "$image" "$WORK/list-$i.img"
        LOOPS+=("$(losetup -f -P --show "$WORK/list-$i.img")")
    done
    udevadm settle 2>/dev/null || true
    mkdir -p "$WORK/tree-none"
    echo "measuring --list against lsblk with ${#LOOPS[@]} loop devices" >&2
    measure list "$WORK/tree-none" list lsblk
    for i in "${LOOPS[@]}"; do losetup -d "$i"; done
    LOOPS=()
    rm -rf "$WORK"/list*.img "$WORK/tree-none"
    t=$(paired list lsblk)
    LIST_ROW="--list: $(med "${T[list]}") s, lsblk --json --output-all: $(med "${T[lsblk]}") s, 20 runs each with 16 loop devices attached: ÷ lsblk $(fmt_ratio "$t")"
    read -r t _ <<<"$t"
    GOAL[several-list]="$(verdict "$t" 1.5) $(calc %.2f "$t")"
    unset NO_SYNC
}
print_several() {
    echo "| tree | files | one target | four targets | four ÷ one | one's peak memory | four's peak memory | four ÷ one |"
    echo "|---|---|---|---|---|---|---|---|"
    printf '%s\n' "${SEVERAL_ROWS[@]}"
    echo
    echo "$LIST_ROW"
}
print_several_goals() {
    if [ -z "${GOAL[several-list]:-}" ]; then
        echo "  several targets and --list: not run (they need root)"
        return
    fi
    for kind in repo small; do
        echo "  four targets' time ≤ 1.5× one's, $kind: ${GOAL[several-$kind-time]}"
        echo "  four targets' peak memory ≤ 1.3× one's, $kind: ${GOAL[several-$kind-memory]}"
    done
    echo "  --list with 16 loop devices ≤ 1.5× lsblk --json --output-all: ${GOAL[several-list]}"
}

started=$(now)
MACHINE=$(describe_machine)
echo "$MACHINE" >&2
declare -A GOAL
if [ "$SEVERAL" = only ]; then
    measure_several
    echo
    echo "$MACHINE"
    print_several
    echo
    echo "goals:"
    print_several_goals
    exit 0
fi
ROWS=()
base_rss=""
base_files=0

# The sample tree's own run gives the base memory.
"$HERE/make-sample-tree.sh" "$WORK/tree-sample" >/dev/null
measure sample "$WORK/tree-sample" brinlo
base_rss=$(med "${R[brinlo]}") base_files=$(files_of "$WORK/tree-sample")
rm -rf "$WORK/tree-sample"

for kind in $TREES; do
    src=$WORK/tree-$kind
    echo "making tree $kind at $SCALE%..." >&2
    "$HERE/make-benchmark-tree.sh" "$kind" "$src" "$SCALE"
    walk_list "$src"
    xargs -0 cat <"$WORK/walk.list" >"$WORK/floor.bin"
    contenders=(brinlo floor1 floor2 verify existing)
    [ "$MTOOLS" = 1 ] && contenders+=(mtools mcopy)
    echo "measuring $kind: ${contenders[*]}" >&2
    measure "$kind" "$src" "${contenders[@]}"
    files=$(files_of "$src") mib=$(calc %.0f "$(bytes_of "$src") / 1048576")
    rss=$(med "${R[brinlo]}")
    per_file="–"  # too few files for the figure to mean anything
    if [ $((files - base_files)) -ge 1000 ]; then
        per_file=$(calc %.0f "($rss - $base_rss) * 1024 / ($files - $base_files)")
    fi
    f1=$(paired brinlo floor1) f2=$(paired brinlo floor2) v=$(paired verify brinlo) e=$(paired existing brinlo)
    m="–" em_mcopy="–"
    if [ "$MTOOLS" = 1 ]; then
        m=$(fmt_ratio "$(paired brinlo mtools)")
        em_mcopy=$(paired existing mcopy)
    fi
    existing_rss=$(med "${R[existing]}")
    case $kind in
        repo) name="(a) repository" ;;
        small) name="(b) small files" ;;
        big) name="(c) one file" ;;
    esac
    ROWS+=("| $name | $files | $mib | $(med "${T[brinlo]}") s | $(med "${T[floor1]}") s | $(med "${T[floor2]}") s | $(fmt_ratio "$f1") | $(fmt_ratio "$f2") | $m | $(fmt_ratio "$v") | $(fmt_ratio "$e") | $([ "$em_mcopy" = – ] && echo – || fmt_ratio "$em_mcopy") | $(calc %.1f "$rss / 1024") MiB | $(calc %.1f "$existing_rss / 1024") MiB | $per_file |")
    read -r f1m _ <<<"$f1"
    read -r f2m _ <<<"$f2"
    read -r vm _ <<<"$v"
    read -r em _ <<<"$e"
    GOAL[$kind-floor2]="$(verdict "$f2m" 1.1) $(calc %.2f "$f2m")"
    if [ "$kind" = small ]; then
        # Many small files: the tool and the existing volume within 1.5× floor 1.
        GOAL[small-floor1]="$(verdict "$f1m" 1.5) $(calc %.2f "$f1m")"
        read -r ef1 _ <<<"$(paired existing floor1)"
        GOAL[small-existing-floor1]="$(verdict "$ef1" 1.5) $(calc %.2f "$ef1")"
    else
        GOAL[$kind-floor1]="$(verdict "$f1m" 1.3) $(calc %.2f "$f1m")"
    fi
    GOAL[$kind-verify]="$(verdict "$vm" 2) $(calc %.2f "$vm")"
    GOAL[$kind-existing]="$(verdict "$em" 1.2) $(calc %.2f "$em")"
    GOAL[$kind-existing-memory]="$(verdict "$existing_rss" "$rss") $(calc %.1f "$existing_rss / 1024") MiB against $(calc %.1f "$rss / 1024")"
    if [ "$em_mcopy" != – ]; then
        read -r emc _ <<<"$em_mcopy"
        GOAL[$kind-mcopy]="$(awk -v v="$emc" 'BEGIN { print (v < 1 ? "met" : "MISSED") }') $(calc %.2f "$emc")"
    fi
    [ "$kind" = small ] && GOAL[memory]="$(verdict "${per_file/–/0}" 400) $per_file"
    rm -rf "$src" "$WORK/floor.bin" "$WORK/walk.list"
done

# Long names: three long-name records and a short entry each, against 8.3.
NAMES=""
if [ "$TREES" = "repo small big" ]; then
for kind in names-long names-short; do
    "$HERE/make-benchmark-tree.sh" "$kind" "$WORK/tree-$kind" "$SCALE"
done
echo "measuring long names against short" >&2
run_long() { run_brinlo "$WORK/tree-names-long" "$2" "$3" "$4"; }
run_short() { run_brinlo "$WORK/tree-names-short" "$2" "$3" "$4"; }
measure names "$WORK/tree-names-long" long short
names_ratio=$(paired long short)
names_long=${T[long]} names_short=${T[short]} names_long_rss=$(med "${R[long]}")
names_files=$(($(files_of "$WORK/tree-names-long") - base_files))
rm -rf "$WORK/tree-names-long" "$WORK/tree-names-short"
NAMES="names: $names_files long names $(med "$names_long") s ($(calc %.1f "$names_long_rss / 1024") MiB), \
as many 8.3 names $(med "$names_short") s: long ÷ short $(fmt_ratio "$names_ratio")"
fi

# Scaling: tiny files, 1,000 to a folder, at 10,000 and at SCALING_FILES.
SCALING=""
if [ "$SCALING_FILES" -gt 0 ]; then
    declare -A US MEM
    for n in 10000 "$SCALING_FILES"; do
        src=$WORK/tree-many
        echo "making $n tiny files..." >&2
        "$HERE/make-benchmark-tree.sh" "many-$n" "$src"
        saved=$ROUNDS
        ROUNDS=$SCALING_ROUNDS
        measure "many-$n" "$src" brinlo
        ROUNDS=$saved
        files=$(files_of "$src")
        US[$n]=$(calc %.1f "$(med "${T[brinlo]}") * 1000000 / $files")
        MEM[$n]=$(med "${R[brinlo]}")
        rm -rf "$src"
    done
    growth=$(calc %.2f "${US[$SCALING_FILES]} / ${US[10000]}")
    per_file_big=$(calc %.0f "(${MEM[$SCALING_FILES]} - $base_rss) * 1024 / $SCALING_FILES")
    projected=$(calc %.0f "($base_rss * 1024 + $per_file_big * 1000000) / 1048576")
    SCALING="scaling: ${US[10000]} µs per file at 10,000 files, ${US[$SCALING_FILES]} at $SCALING_FILES: \
×$growth; peak memory $(calc %.1f "${MEM[$SCALING_FILES]} / 1024") MiB at $SCALING_FILES files \
($per_file_big bytes per file above the base; 1,000,000 files: about $projected MiB)"
    GOAL[scaling]="$(verdict "$growth" 1.2) $growth"
    GOAL[million]="$(verdict "$projected" 512) ${projected} MiB"
fi

# The check before the first write, alone: the tool onto a FAT32 image of
# N tiny files (as the scaling run makes them, filled by the fresh writer;
# 32 KiB of volume per file, 32 GiB for 1,000,000, sparse), with the
# sample tree as its source and "n" at the question. The volume's check and
# the plan run before the question, and nothing is written. The same onto
# a volume holding the sample tree alone is the base that per file figures
# are counted above.
CHECKED=""
declare -A CHECK_T CHECK_MEM CHECK_N
check_alone() {
    local n=$1 img=$WORK/check.img src=$WORK/tree-many sample=$WORK/tree-check-sample
    local round t0 t1 status took times="" rss=""
    echo "making a volume of $n tiny files..." >&2
    "$HERE/make-benchmark-tree.sh" "many-$n" "$src"
    CHECK_N[$n]=$(files_of "$src")
    rm -f "$img"
    run_brinlo "$src" "$img" $((n * 32768 / 1000000 > 64 ? n * 32768 / 1000000 : 64)) 0
    rm -rf "$src"
    "$HERE/make-sample-tree.sh" "$sample" >/dev/null
    # A small volume's check takes milliseconds, near the clock's and the
    # machine's noise: each round times a run of them and takes their mean.
    local runs=$((n >= 100000 ? 2 : 20)) i
    for ((round = 0; round <= ROUNDS; round++)); do
        sync
        t0=$(now)
        for ((i = 0; i < runs; i++)); do
            status=0
            echo n | /usr/bin/time -f %M -o "$WORK/rss.txt" \
                "$BRINLO_USB" --source "$sample" "$img" >/dev/null 2>"$WORK/brinlo.log" || status=$?
            # declined at the question, not refused before it
            if [ "$status" != 1 ] || ! grep -q "nothing was written" "$WORK/brinlo.log"; then
                cat "$WORK/brinlo.log" >&2
                exit 1
            fi
        done
        t1=$(now)
        took=$(calc %.5f "($t1 - $t0) / $runs")
        echo "check-$n round $round $took" >>"$LOG"
        ((round == 0)) && continue
        times="$times $took" rss="$rss $(tail -n 1 "$WORK/rss.txt")"  # after "Command exited ..."
    done
    rm -rf "$img" "$sample"
    CHECK_T[$n]=$(med "$times") CHECK_MEM[$n]=$(med "$rss")
}
# µs and bytes per file above the base, at N files
check_us() { calc %.2f "(${CHECK_T[$1]} - ${CHECK_T[0]}) * 1000000 / (${CHECK_N[$1]} - ${CHECK_N[0]})"; }
check_bytes() { calc %.0f "(${CHECK_MEM[$1]} - ${CHECK_MEM[0]}) * 1024 / (${CHECK_N[$1]} - ${CHECK_N[0]})"; }
if [ "$CHECK_FILES" -gt 0 ]; then
    for n in 0 10000 "$CHECK_FILES"; do check_alone "$n"; done
    check_time=$(calc %.2f "$(check_us "$CHECK_FILES") / $(check_us 10000)")
    # Peak RSS moves by pages: under a byte per file at 10,000 files is
    # noise, and counts as one, so that no ratio to it is taken as met.
    check_memory=$(calc %.2f "$(check_bytes "$CHECK_FILES") / ($(check_bytes 10000) > 1 ? $(check_bytes 10000) : 1)")
    CHECKED="check alone, above its base (${CHECK_T[0]} s, $(calc %.1f "${CHECK_MEM[0]} / 1024") MiB \
on the sample tree's volume): $(check_us 10000) µs and $(check_bytes 10000) bytes per file at \
10,000 files (${CHECK_T[10000]} s, $(calc %.1f "${CHECK_MEM[10000]} / 1024") MiB), \
$(check_us "$CHECK_FILES") µs and $(check_bytes "$CHECK_FILES") bytes at $CHECK_FILES \
(${CHECK_T[$CHECK_FILES]} s, $(calc %.1f "${CHECK_MEM[$CHECK_FILES]} / 1024") MiB): \
×$check_time in time, ×$check_memory in memory"
    GOAL[check-time]="$(verdict "$check_time" 1.2) $check_time"
    GOAL[check-memory]="$(verdict "$check_memory" 1.2) $check_memory"
fi

if [ "$SEVERAL" = 1 ]; then measure_several; fi
finished=$(now)

{
    echo
    echo "$MACHINE"
    echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "$(calc %.0f "$finished - $started") s in all$([ "$COLD" = 1 ] && echo ', page cache dropped before every timed run'); times are medians, ratios the median (min–max) of the rounds' paired ratios"
    echo
    echo "| tree | files | MiB | brinlo-usb | floor 1: dd | floor 2: cat \| dd | ÷ floor 1 | ÷ floor 2 | ÷ mtools | --verify ÷ plain | existing volume ÷ fresh | existing ÷ bare mcopy -s | peak memory | existing volume's peak memory | bytes per file above the base |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
    printf '%s\n' "${ROWS[@]}"
    echo
    echo "base: $(calc %.1f "$base_rss / 1024") MiB peak on the sample tree ($base_files files)"
    [ -n "$NAMES" ] && echo "$NAMES"
    [ -n "$SCALING" ] && echo "$SCALING"
    [ -n "$CHECKED" ] && echo "$CHECKED"
    if [ "$SEVERAL" = 1 ]; then
        echo
        print_several
    fi
    echo
    echo "goals:"
    for key in repo-floor2 small-floor2 big-floor2; do
        echo "  time ≤ 1.1× floor 2, ${key%-*}: ${GOAL[$key]:-not run}"
    done
    for key in repo-floor1 big-floor1; do
        echo "  time ≤ 1.3× floor 1, ${key%-*}: ${GOAL[$key]:-not run}"
    done
    echo "  time ≤ 1.5× floor 1, small: ${GOAL[small-floor1]:-not run}"
    echo "  existing volume ≤ 1.5× floor 1, small: ${GOAL[small-existing-floor1]:-not run}"
    echo "  memory ≤ 400 bytes per file above the base, small: ${GOAL[memory]:-not run}"
    if [ -n "$SCALING" ]; then
        echo "  µs per file at $SCALING_FILES files ≤ 1.2× that at 10,000: ${GOAL[scaling]}"
        echo "  1,000,000 files in 512 MiB$([ "$SCALING_FILES" -lt 1000000 ] && echo ' (projected)'): ${GOAL[million]}"
    else
        echo "  scaling: not run (SCALING_FILES=0)"
    fi
    if [ -n "$CHECKED" ]; then
        echo "  the check alone, µs per file at $CHECK_FILES files ≤ 1.2× that at 10,000: ${GOAL[check-time]}"
        echo "  the check alone, memory per file at $CHECK_FILES files ≤ 1.2× that at 10,000: ${GOAL[check-memory]}"
    else
        echo "  the check alone: not run (CHECK_FILES=0)"
    fi
    for key in repo-verify small-verify big-verify; do
        echo "  --verify ≤ 2× the plain run, ${key%-*}: ${GOAL[$key]:-not run}"
    done
    for key in repo-existing small-existing big-existing; do
        echo "  existing volume ≤ 1.2× the fresh one, ${key%-*}: ${GOAL[$key]:-not run}"
    done
    for kind in repo small big; do
        echo "  existing volume's peak memory ≤ the fresh one's, $kind: ${GOAL[$kind-existing-memory]:-not run}"
    done
    if [ "$MTOOLS" = 1 ]; then
        for kind in repo small big; do
            echo "  existing volume faster than bare mcopy -s, $kind: ${GOAL[$kind-mcopy]:-not run}"
        done
    fi
    if [ "$SEVERAL" = 1 ]; then print_several_goals; fi
}
