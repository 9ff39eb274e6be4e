#!/bin/sh
# The configure step's check of the UEFI files to carry: Debian's pass, and
# a missing file, a loader without a banner, an ldlinux of another release
# or of another architecture each stop it with a message that says so.
# Usage: efi_payload_check.sh SYSLINUX_EFI_PAYLOAD_CMAKE
set -eu

MODULE=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
failures=0

# An x86-64 ELF header, then `text`.
elf64() {
    { printf '\177ELF\002\001\001'; head -c 9 /dev/zero; printf '\003\000\076\000'
      head -c 44 /dev/zero; printf '\n%s\n' "$2"; } > "$1"
}

# A root laid out as Debian lays out syslinux-efi.
make_root() {
    root=$WORK/$1
    mkdir -p "$root/usr/lib/SYSLINUX.EFI/efi64" "$root/usr/lib/syslinux/modules/efi64"
    printf 'MZ\0\0Syslinux 6.04 (EFI; 20200816)\0' > "$root/usr/lib/SYSLINUX.EFI/efi64/syslinux.efi"
    mods=$root/usr/lib/syslinux/modules/efi64
    elf64 "$mods/ldlinux.e64" "core"
    elf64 "$mods/menu.c32" "libutil.c32"
    elf64 "$mods/vesamenu.c32" "libcom32.c32"
    elf64 "$mods/libutil.c32" "util"
    elf64 "$mods/libcom32.c32" "com32"
}

# expect NAME ROOT ok|TEXT
expect() {
    if out=$(cmake -DSYSLINUX_EFI_DIR="$2" -DBRINLO_EFI_RC="$WORK/$1.rc" -P "$MODULE" 2>&1); then
        status=ok
    else
        status=failed
    fi
    if [ "$3" = ok ]; then
        [ "$status" = ok ] && grep -q 'EFI_MODULE_3 EFIFILE' "$WORK/$1.rc" && return 0
    elif [ "$status" = failed ] && printf '%s' "$out" | tr '\n' ' ' | tr -s ' ' | grep -qF "$3"; then
        return 0
    fi
    echo "FAIL $1: expected $3, got $status: $out" >&2
    failures=$((failures + 1))
}

make_root good
expect good "$WORK/good" ok
[ -f /usr/lib/SYSLINUX.EFI/efi64/syslinux.efi ] && expect debian / ok

make_root no-loader
rm "$WORK/no-loader/usr/lib/SYSLINUX.EFI/efi64/syslinux.efi"
expect no-loader "$WORK/no-loader" "no $WORK/no-loader/usr/lib/SYSLINUX.EFI/efi64/syslinux.efi"

make_root no-banner
printf 'MZ\0\0nothing here\0' > "$WORK/no-banner/usr/lib/SYSLINUX.EFI/efi64/syslinux.efi"
expect no-banner "$WORK/no-banner" "carries no \"Syslinux N.NN\" banner"

make_root other-release
elf64 "$WORK/other-release/usr/lib/syslinux/modules/efi64/ldlinux.e64" "SYSLINUX 6.03 core"
expect other-release "$WORK/other-release" "is SYSLINUX 6.04 but"

make_root ia32-core
printf '\177ELF\001\001\001\0\0\0\0\0\0\0\0\0\003\000\003\000' \
    > "$WORK/ia32-core/usr/lib/syslinux/modules/efi64/ldlinux.e64"
expect ia32-core "$WORK/ia32-core" "is not a 64-bit x86 ELF module"

make_root no-library
rm "$WORK/no-library/usr/lib/syslinux/modules/efi64/libutil.c32"
expect no-library "$WORK/no-library" "modules/efi64/libutil.c32 (Debian package syslinux-efi)"

[ "$failures" -eq 0 ] && echo "every case behaved as expected"
exit "$failures"
