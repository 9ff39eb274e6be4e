# Sourced by the scripts that run the Windows program: a fresh Wine prefix
# of their own, and drive letters mapped to folders.

# Makes a new 32-bit prefix in folder $1 and exports what Wine needs.
brinlo_new_wine_prefix() {
    export WINEPREFIX="$1" WINEARCH=win32
    export WINEDEBUG="${WINEDEBUG:--all}"
    # No first-start installer pop-ups for .NET and Gecko.
    export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
    wineboot --init >/dev/null 2>&1
    wineserver -w
    # Debian's Wine does not look in its own font folder; the caption
    # buttons need Marlett from there.
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
}

# Maps drive letter $1 (e.g. f) to folder $2, making the folder.
brinlo_map_drive() {
    mkdir -p "$2"
    ln -s "$2" "$WINEPREFIX/dosdevices/$1:"
}
