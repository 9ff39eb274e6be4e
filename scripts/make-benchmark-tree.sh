#!/bin/sh
# Makes one of the benchmark's source trees: the sample tree's isolinux,
# server and linux, filled with files of real (random) data.
#   repo         an installer repository: three images of 100-160 MiB and
#                3,000 packages of 50 KiB-5 MiB, most of them small (~1 GiB)
#   small        20,000 files of 1-8 KiB, six folders deep
#   big          one file of 3.9 GiB
#   names-long   14,000 tiny files in one folder, similar long names of 39
#                characters: three long-name entries and a short one each,
#                so that they fit the 65,536 entries a FAT folder can hold
#   names-short  14,000 tiny files in one folder, 8.3 names
#   many-N       N files of 64-1,023 bytes, 1,000 to a folder, for the
#                scaling run; N is not scaled
# SCALE (percent, default 100) shrinks the counts and the large sizes.
# Usage: make-benchmark-tree.sh KIND DIR [SCALE]
set -eu

KIND=${1:?usage: make-benchmark-tree.sh KIND DIR [SCALE]}
DIR=${2:?usage: make-benchmark-tree.sh KIND DIR [SCALE]}
SCALE=${3:-100}
HERE=$(cd "$(dirname "$0")" && pwd)
MIB=1048576

scaled() { echo $(($1 * SCALE / 100 > 0 ? $1 * SCALE / 100 : 1)); }

rm -rf "$DIR"
"$HERE/make-sample-tree.sh" "$DIR" >/dev/null

# Plans are "size path" lines; the files take consecutive slices of one
# random pool, so every byte is real data and no two files are alike.
write_plan() {
    plan=$1
    awk '{ sub(/\/[^\/]*$/, "", $2); print $2 }' "$plan" | sort -u | (cd "$DIR" && xargs mkdir -p)
    total=$(awk '{ s += $1 } END { printf "%.0f", s }' "$plan")
    head -c "$total" /dev/urandom > "$DIR.pool"
    exec 3<"$DIR.pool"
    while read -r size path; do
        head -c "$size" <&3 > "$DIR/$path"
    done < "$plan"
    exec 3<&-
    rm -f "$DIR.pool" "$plan"
}

case $KIND in
repo)
    packages=$(scaled 3000)
    {
        for mib in 100 130 160; do
            echo "$(($(scaled "$mib") * MIB)) linux/images/install-$mib.img"
        done
        # 50 KiB * 102.4^(u^9): most near 50 KiB, one in eight over
        # 200 KiB, a few up to 5 MiB; about 215 KiB on average.
        awk -v n="$packages" 'BEGIN {
            srand(7)
            for (i = 0; i < n; i++) {
                size = int(51200 * 102.4 ^ (rand() ^ 9))
                letter = substr("abcdefghijklmnopqrstuvwxyz", i % 26 + 1, 1)
                printf "%d server/pool/main/%s/pkg%s%d/pkg%s%d_1.%d-1_amd64.deb\n",
                    size, letter, letter, i % 97, letter, i % 97, i
            }
        }'
    } > "$DIR.plan"
    write_plan "$DIR.plan"
    ;;
small)
    files=$(scaled 20000)
    awk -v n="$files" 'BEGIN {
        srand(11)
        for (i = 0; i < n; i++) {
            leaf = int(i / 25)
            top = leaf % 2 ? "server" : "linux"
            printf "%d %s/docs/part-%d/section-%d/chapter-%d/page-%d/note-%05d.html\n",
                1024 + int(rand() * 7169), top, int(leaf / 100) % 8, int(leaf / 20) % 5,
                int(leaf / 4) % 5, leaf % 4, i
        }
    }' > "$DIR.plan"
    write_plan "$DIR.plan"
    ;;
big)
    # 3.9 GiB, below FAT's 4 GiB limit for one file.
    mkdir -p "$DIR/linux/images"
    head -c $(($(scaled 39) * 1024 * MIB / 10)) /dev/urandom > "$DIR/linux/images/release-full.img"
    ;;
names-long | names-short)
    files=$(scaled 14000)
    mkdir -p "$DIR/server/pool"
    format='P%06d.DEB'
    [ "$KIND" = names-long ] && format='package-long-name-number-%06d-ext.deb'
    awk -v n="$files" -v f="$format" 'BEGIN { for (i = 0; i < n; i++) printf f "\n", i }' |
        while read -r name; do
            printf 'tiny package %s\n' "$name" > "$DIR/server/pool/$name"
        done
    ;;
many-*)
    files=${KIND#many-}
    # A million files through the shell would take an hour; python3 takes
    # a minute.
    python3 - "$DIR/server/many" "$files" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(13)
for i in range(count):
    folder = os.path.join(root, "d%04d" % (i // 1000))
    if i % 1000 == 0:
        os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%07d.bin" % i), "wb") as out:
        out.write(os.urandom(rng.randrange(64, 1024)))
PY
    ;;
*)
    echo "unknown tree kind: $KIND" >&2
    exit 2
    ;;
esac
