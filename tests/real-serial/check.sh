#!/usr/bin/env bash
# vx20 on the kernel's own serial drivers: a small Linux guest under QEMU whose first UART
# (ttyS0, COM1) is a pseudo-terminal of this machine, on which vx20-box plays the box, and
# whose USB gadget (dummy_hcd + g_serial) gives a CDC-ACM port (ttyACM0) with the box on
# the gadget's side (ttyGS0).
#
#   tests/real-serial/check.sh BUILD_DIR
#
# Needs vx20 and vx20-box built in BUILD_DIR/bin, and qemu-system-x86, busybox-static and
# cpio installed. The guest's kernel and modules come from the linux-image-amd64 package,
# fetched with apt-get download and taken apart with dpkg-deb into BUILD_DIR/real-serial/
# (never installed); later runs use that copy. Every step is bounded in time; QEMU and
# every program started here are gone when this script ends, however it ends.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
work=$build/real-serial
cache=$work/kernel
run=$work/run
mkdir -p "$work"

# How long each step may take, in seconds.
apt_update_limit=180
apt_download_limit=300
unpack_limit=120
cases_limit=600

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

cases_pid=
cleanup() {
    local status=$?
    trap - EXIT INT TERM HUP
    # The case runner powers the guest off and ends QEMU itself; this is for a runner that
    # was stopped or killed on the way.
    if [ -n "$cases_pid" ] && kill -0 "$cases_pid" 2>/dev/null; then
        kill -TERM "$cases_pid" 2>/dev/null || true
        local tenths=300
        while kill -0 "$cases_pid" 2>/dev/null && [ $tenths -gt 0 ]; do
            sleep 0.1
            tenths=$((tenths - 1))
        done
        # QEMU and the runner's other children end with it (their parent-death signal).
        kill -KILL "$cases_pid" 2>/dev/null || true
        wait "$cases_pid" 2>/dev/null || true
    fi
    if [ -f "$run/qemu.pid" ]; then
        local qemu
        qemu=$(cat "$run/qemu.pid" 2>/dev/null || true)
        # Only the QEMU of this run: a pid file left behind may name another process by now.
        if [ -n "$qemu" ] && tr '\0' ' ' <"/proc/$qemu/cmdline" 2>/dev/null |
            grep -qF -- "-pidfile $run/qemu.pid"; then
            kill -KILL "$qemu" 2>/dev/null || true
        fi
        rm -f "$run/qemu.pid"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

say() { echo "real-serial: $*"; }

# The kernel package that linux-image-amd64 stands for, e.g. linux-image-6.1.0-58-amd64.
kernel_package() {
    apt-cache depends linux-image-amd64 2>/dev/null |
        awk '/Depends: linux-image-[0-9]/ { print $2; exit }'
}

# The kernel and the modules the guest needs, into $cache, unless they are there.
fetch_kernel() {
    [ -f "$cache/complete" ] && return 0
    local package deb scratch
    package=$(kernel_package)
    if [ -z "$package" ]; then
        say "the package lists do not know linux-image-amd64; apt-get update"
        timeout "$apt_update_limit" "${sudo_cmd[@]}" apt-get update -qq
        package=$(kernel_package)
    fi
    [ -n "$package" ] || {
        say "no kernel package found for linux-image-amd64"
        return 1
    }
    scratch=$work/fetch
    rm -rf "$scratch" "$cache"
    mkdir -p "$scratch"
    say "fetching $package"
    # A version the lists no longer offer (lists out of date) is fetched again after an update.
    if ! (cd "$scratch" && timeout "$apt_download_limit" apt-get download -q "$package" \
        >/dev/null 2>"$scratch/download.log"); then
        timeout "$apt_update_limit" "${sudo_cmd[@]}" apt-get update -qq
        package=$(kernel_package)
        (cd "$scratch" && timeout "$apt_download_limit" apt-get download -q "$package" \
            >/dev/null 2>"$scratch/download.log") || {
            cat "$scratch/download.log" >&2
            return 1
        }
    fi
    deb=$(ls "$scratch"/*.deb)
    timeout "$unpack_limit" dpkg-deb -x "$deb" "$scratch/root"
    mkdir -p "$cache/modules"
    cp "$scratch"/root/boot/vmlinuz-* "$cache/vmlinuz"
    local module found
    for module in usb-common usbcore udc-core dummy_hcd configfs libcomposite u_serial \
        usb_f_acm g_serial cdc-acm; do
        found=$(find "$scratch/root/lib/modules" -name "$module.ko" | head -n 1)
        [ -n "$found" ] || {
            say "$package has no $module.ko"
            return 1
        }
        cp "$found" "$cache/modules/"
    done
    echo "$package" >"$cache/complete"
    rm -rf "$scratch"
}

# The guest's root: busybox, vx20 and vx20-box with the libraries they need and the
# loader, the modules, and the image sets the cases send.
build_initramfs() {
    local root=$run/root
    rm -rf "$run"
    mkdir -p "$root"/{bin,dev,proc,sys,tmp,modules,images}
    cp /bin/busybox "$root/bin/busybox"
    cp "$here/guest-init.sh" "$root/init"
    chmod 755 "$root/init"
    cp "$here/guest-helpers.sh" "$root/helpers.sh"
    cp "$cache"/modules/*.ko "$root/modules/"
    local program library
    for program in vx20 vx20-box; do
        strip -o "$root/bin/$program" "$build/bin/$program"
        for library in $(ldd "$build/bin/$program" |
            awk '/=> \// { print $3 } /^\t\// { print $1 }'); do
            mkdir -p "$root$(dirname "$library")"
            [ -f "$root$library" ] || cp -L "$library" "$root$library"
        done
    done
    # The loader's usual name, whatever ldd called it.
    mkdir -p "$root/lib64"
    [ -e "$root/lib64/ld-linux-x86-64.so.2" ] || cp -L /lib64/ld-linux-x86-64.so.2 "$root/lib64/"
    # full: every partition, for the byte-for-byte cases; paced: one partition of 16 packets
    # for the paced pair; pull: Channel Database whole before Resource, where the cable is
    # pulled. 16 packets of 2048 bytes are about 2.9 s at 115200 baud.
    local box=$build/bin/vx20-box
    "$box" generate --out "$root/images/full" --counts 1,1,1,1,1 --seed 22 >/dev/null
    "$box" generate --out "$root/images/paced" --counts 0,0,1,0,0 --seed 23 >/dev/null
    "$box" generate --out "$root/images/pull" --counts 0,1,1,0,0 --seed 24 >/dev/null
    (cd "$root" && find . | cpio -o -H newc --quiet) | gzip -1 >"$run/initramfs.gz"
}

say "kernel"
fetch_kernel
say "guest root"
build_initramfs
say "cases"
# The runner keeps its own time limit and powers the guest off however it stops.
python3 "$here/cases.py" --build "$build" --kernel "$cache/vmlinuz" \
    --initramfs "$run/initramfs.gz" --root "$run/root" --run "$run" --limit "$cases_limit" &
cases_pid=$!
wait "$cases_pid"
