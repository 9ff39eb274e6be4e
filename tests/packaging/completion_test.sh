#!/bin/bash
# The bash completion offers the options, folders after --source, sizes
# after --create-image, files for the TARGET, and devices under /dev/.
# Usage: completion_test.sh COMPLETION_FILE
set -eu

if [ ! -f /usr/share/bash-completion/bash_completion ]; then
    echo "skipped: bash-completion is not installed (scripts/install-deps.sh installs it)"
    exit 77
fi
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$1"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/tree" "$WORK/trees"
touch "$WORK/tree.img"
cd "$WORK"

# Completes LINE (the cursor at its end) and prints the answers sorted.
complete_line() {
    COMP_LINE=$1
    COMP_POINT=${#COMP_LINE}
    read -r -a COMP_WORDS <<<"$COMP_LINE"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _brinlo_usb brinlo-usb "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    [[ ${#COMPREPLY[@]} -eq 0 ]] && return
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

failed=0
expect() {
    local got
    got=$(complete_line "$1")
    if [[ $got != "$2" ]]; then
        echo "'$1': got '$got', want '$2'"
        failed=1
    fi
}

expect "brinlo-usb --s" "--source "
expect "brinlo-usb --" "-- --create-image --follow-links --force --format --help --json --list --mbr --no-efi --source --try --verify --version --yes "
expect "brinlo-usb --source tr" "tree trees "
expect "brinlo-usb --create-image 5" "512M "
expect "brinlo-usb --yes tree." "tree.img "
expect "brinlo-usb -- --" ""
expect "brinlo-usb --source=tr" "tree trees "
expect "brinlo-usb --list --" "--json "
expect "brinlo-usb --list " "--json "
# Every block device the kernel has, under its /dev/ name.
device=$(ls /sys/class/block | head -n 1)
case " $(complete_line "brinlo-usb --yes /dev/$device") " in
    *" /dev/$device "*) ;;
    *) echo "'/dev/$device' is not offered"; failed=1 ;;
esac
[ "$failed" -eq 0 ] && echo "completion: every case as expected"
exit "$failed"
