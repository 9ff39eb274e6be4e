#!/bin/bash
# Times brinlo-usb --try against booting the same image by hand with QEMU
# the same way (the image as a USB stick behind xHCI under a snapshot, the
# serial line into a file, Enter through the monitor once the menu shows):
# the time to the menu and to a started kernel (memtest86+'s first words on
# the serial line after the loader's), per firmware, under TCG and, where QEMU runs the firmware
# under KVM, under KVM too. The image is the sample tree made by
# brinlo-usb, without its 32-bit loader (64-bit memtest86+ cannot start
# there). Each contender runs ROUNDS times, alternating which goes first;
# the ratios are paired within a round and shown as median (min-max).
#
# Usage: benchmark-try.sh [BRINLO_USB]
#   ROUNDS=N   rounds (default 3)
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
BRINLO_USB=${1:-$HERE/../build/host/linux/brinlo-usb}
ROUNDS=${ROUNDS:-3}
OVMF=/usr/share/ovmf/OVMF.fd
TITLE="Brinlo benchmark menu"
export MTOOLS_SKIP_CHECK=1

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
"$HERE/make-sample-tree.sh" "$WORK/tree" "$TITLE" >/dev/null
"$BRINLO_USB" --source "$WORK/tree" --create-image 64M --yes "$WORK/drive.img" >/dev/null 2>&1
mdel -i "$WORK/drive.img@@1M" ::/EFI/BOOT/BOOTIA32.EFI

# One boot by hand: prints "MENU_SECONDS KERNEL_SECONDS", or "- -" when it
# did not get there within the time.
cat > "$WORK/hand.py" <<'PY'
import os, re, socket, subprocess, sys, time
firmware, accel, image, work, title = sys.argv[1:6]
serial, monitor = f"{work}/hand-serial.log", f"{work}/hand-monitor.sock"
for path in (serial, monitor):
    if os.path.exists(path): os.remove(path)
argv = ["qemu-system-x86_64", "-machine", f"accel={accel}"]
if firmware == "uefi": argv += ["-bios", "/usr/share/ovmf/OVMF.fd"]
argv += ["-m", "512", "-display", "none", "-no-reboot", "-nic", "none",
         "-drive", f"file={image},format=raw,if=none,id=stick,snapshot=on",
         "-device", "qemu-xhci", "-device", "usb-storage,drive=stick",
         "-serial", f"file:{serial}", "-monitor", f"unix:{monitor},server=on,wait=off"]
start = time.monotonic()
qemu = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
escapes = re.compile(rb"\x1b(\[[0-9;?=]*[A-Za-z]|[()].)")
def text():
    try: return escapes.sub(b"", open(serial, "rb").read())
    except FileNotFoundError: return b""
def enter():
    s = socket.socket(socket.AF_UNIX); s.connect(monitor); s.sendall(b"sendkey ret\n"); time.sleep(0.05); s.close()
menu = kernel = None
entered = 0.0
limit = 150 if accel == "tcg" else 60
while time.monotonic() - start < (limit if menu is None else menu + 180):
    seen = text()
    now = time.monotonic() - start
    # The menu counts as shown once drawn whole, its last entry too, as
    # --try counts it.
    if menu is None and title.encode() in seen and b"Boot from the first hard disk" in seen:
        menu = now
    if menu is not None and now - menu >= 0.5 and b"Loading" not in seen and now - entered >= 5:
        enter(); entered = now
    # The kernel has started once anything but the loader's lines follows
    # its last "Loading ... ok", as --try sees it.
    loading = seen.rfind(b"Loading ")
    lines = seen[loading:].split(b"\n")[1:] if loading >= 0 else []
    if any(len(l.strip()) >= 8 and not l.strip().startswith(b"Loading ") for l in lines):
        kernel = now; break
    if qemu.poll() is not None: break
    time.sleep(0.1)
qemu.kill(); qemu.wait()
print("-" if menu is None else f"{menu:.1f}", "-" if kernel is None else f"{kernel:.1f}")
PY

# One run of the tool boots both firmwares; its report gives the times
# ("BIOS (TCG, menu after 4.1 s, kernel after 21.3 s)"). Prints, for
# BIOS then 64-bit UEFI, "MENU_SECONDS KERNEL_SECONDS" on one line.
tool_times() {
    local accel=$1 out="$WORK/tool.txt" kvm_device=/dev/kvm name line menu kernel all=""
    [ "$accel" = tcg ] && kvm_device=/dev/null
    LANG=C.UTF-8 BRINLO_USB_KVM_DEVICE=$kvm_device TMPDIR=$WORK \
        "$BRINLO_USB" --try "$WORK/drive.img" > "$out" 2>&1 || true
    for name in BIOS "UEFI x64"; do
        line=$(grep "^$name (" "$out" || true)
        # Under KVM the tool falls back to TCG where KVM cannot run the firmware.
        if [ "$accel" = kvm ] && ! grep -q "^$name (KVM" <<<"$line"; then line=""; fi
        menu=$(sed -n 's/.*menu after \([0-9.]*\) s.*/\1/p' <<<"$line")
        kernel=$(sed -n 's/.*kernel after \([0-9.]*\) s.*/\1/p' <<<"$line")
        all="$all ${menu:--} ${kernel:--}"
    done
    echo "$all"
}

hand_times() {
    echo "$(python3 "$WORK/hand.py" bios "$1" "$WORK/drive.img" "$WORK" "$TITLE")" \
         "$(python3 "$WORK/hand.py" uefi "$1" "$WORK/drive.img" "$WORK" "$TITLE")"
}

median_ratio() {  # numerators and denominators as "a b" lines -> median (min-max)
    python3 -c '
import sys, statistics
r = [float(a) / float(b) for a, b in (l.split() for l in sys.stdin if l.strip()) if a != "-" and b != "-"]
print("n/a" if not r else f"{statistics.median(r):.3f} ({min(r):.3f}-{max(r):.3f})")'
}

ACCELS="tcg"
if python3 "$WORK/hand.py" bios kvm "$WORK/drive.img" "$WORK" "$TITLE" | grep -qv "^- "; then
    ACCELS="tcg kvm"
else
    echo "KVM: QEMU shows no menu under KVM on this machine; TCG only."
fi

printf '%-9s %-4s %-6s %9s %9s %9s %9s\n' firmware accel round "try menu" "hand menu" "try kern" "hand kern"
for accel in $ACCELS; do
    for f in bios-menu bios-kernel uefi-menu uefi-kernel; do : > "$WORK/$f"; done
    for round in $(seq 1 "$ROUNDS"); do
        if [ $((round % 2)) -eq 1 ]; then
            read -r tbm tbk tum tuk < <(tool_times "$accel")
            read -r hbm hbk hum huk < <(hand_times "$accel")
        else
            read -r hbm hbk hum huk < <(hand_times "$accel")
            read -r tbm tbk tum tuk < <(tool_times "$accel")
        fi
        printf '%-9s %-4s %-6s %9s %9s %9s %9s\n' bios "$accel" "$round" "$tbm" "$hbm" "$tbk" "$hbk"
        printf '%-9s %-4s %-6s %9s %9s %9s %9s\n' uefi-x64 "$accel" "$round" "$tum" "$hum" "$tuk" "$huk"
        echo "$tbm $hbm" >> "$WORK/bios-menu"; echo "$tbk $hbk" >> "$WORK/bios-kernel"
        echo "$tum $hum" >> "$WORK/uefi-menu"; echo "$tuk $huk" >> "$WORK/uefi-kernel"
    done
    for firmware in bios uefi; do
        echo "$firmware $accel: --try / by hand, to the menu:   $(median_ratio < "$WORK/$firmware-menu")"
        echo "$firmware $accel: --try / by hand, to the kernel: $(median_ratio < "$WORK/$firmware-kernel")"
    done
done
echo "(goal: --try adds at most 10%, a ratio of 1.100 or less)"
