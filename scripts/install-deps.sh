#!/bin/sh
# Installs everything the build, the tests and the demos need, from Debian's
# packages only. Safe to run again: apt skips what is already there.
set -eu

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# Wine runs the 32-bit program, so the i386 architecture must be known.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
    NEED_UPDATE=1
fi

# The Windows build cross-compiles libjpeg-turbo from Debian's source
# package. Source entries are derived from the system's own binary ones, so
# they point wherever this machine already gets its packages.
has_source_entries() {
    grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/
}
if ! has_source_entries; then
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && $SUDO sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
    done
    if ! has_source_entries; then
        cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | \
            sed -n 's/^deb \(.*\)$/deb-src \1/p' | \
            $SUDO tee /etc/apt/sources.list.d/brinlo-src.list >/dev/null
    fi
    if ! has_source_entries; then
        echo "install-deps: no apt source to derive deb-src entries from" >&2
        exit 1
    fi
    NEED_UPDATE=1
fi

PACKAGES="
    build-essential cmake ninja-build pkg-config git ca-certificates libblkid-dev
    googletest libgtest-dev libgmock-dev
    libjpeg62-turbo-dev libjpeg-turbo-progs dpkg-dev
    g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
    wine wine32 wine64 xvfb xdotool x11-utils imagemagick
    fonts-wqy-microhei fonts-wine
    mtools dosfstools syslinux syslinux-common syslinux-utils syslinux-efi ovmf ovmf-ia32
    memtest86+ debian-installer-12-netboot-amd64
    qemu-system-x86 fdisk util-linux xxd python3 time locales
    gettext lintian bash-completion fusefat
"

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "${NEED_UPDATE:-}" ] || [ -n "$missing" ]; then
    $SUDO apt-get update -qq
fi
if [ -n "$missing" ]; then
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

# The window is tried under the Chinese code page, which needs this locale.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
    $SUDO sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
fi
