#!/usr/bin/env bash
# Runs vx20-gui.exe under wine on a virtual display and downloads an image set from the
# box emulator through its dialogs (keys sent with xdotool), the emulator playing the box
# on a pseudo-terminal that the prefix reaches as COM1. Checks the files byte for byte
# and saves screenshots of the main dialog, the running download and its final message,
# with wine's theme on, as Windows 10 and 11 draw their windows: the bars keep their
# colours.
# Usage: scripts/windows-gui-shots.sh WINDOWS_BUILD HOST_BUILD [OUT_DIR]   (OUT_DIR: docs)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
winbuild=$(cd "${1:?windows build}" && pwd)
hostbuild=$(cd "${2:?host build with vx20-box}" && pwd)
out=$(cd "${3:-$here/docs}" && pwd)

export WINEPREFIX=$winbuild/wine WINEARCH=win64 WINEDEBUG=-all LC_ALL=C.UTF-8
work=$(mktemp -d)
link=$work/com1
display=:$((90 + RANDOM % 100))
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wineserver -k >/dev/null 2>&1 </dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The theme on, as on Windows 10 and 11; COM1 is the emulator's pseudo-terminal.
wineserver -p >/dev/null 2>&1 </dev/null || true
wine wineboot >/dev/null 2>&1 </dev/null
wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager' /v ThemeActive \
    /t REG_SZ /d 1 /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$link" /f >/dev/null 2>&1
wineserver -k >/dev/null 2>&1 </dev/null || true
wineserver -w >/dev/null 2>&1 </dev/null || true
wineserver -p >/dev/null 2>&1 </dev/null

Xvfb "$display" -screen 0 800x600x24 >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
sleep 1

# The box: a generated image set, paced so that the download can be seen running.
"$hostbuild/bin/vx20-box" generate --out "$work/want" --name got >/dev/null
"$hostbuild/bin/vx20-box" send --link "$link" --pace 57600 --timeout 30000 >"$work/box.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done

mkdir -p "$work/run"
printf '[OPTIONS]\r\nLastDir=Z:%s\\\r\nPort=COM1\r\nPacketLength=2048\r\n' "${work//\//\\}" \
    >"$work/run/config.ini"
(cd "$work/run" && exec wine explorer /desktop=vx20,640x480 "$winbuild/bin/vx20-gui.exe") &
pids+=($!)

shot() { import -display "$display" -window root -crop 640x480+0+0 "$out/$1"; }
wait_for() {  # a window whose name matches $1
    for _ in $(seq 100); do
        xdotool search --name "$1" >/dev/null 2>&1 && return 0
        sleep 0.2
    done
    echo "no window \"$1\"" >&2
    return 1
}

wait_for "VX20 Box Image"
sleep 1
shot vx20-gui-win-main.png
xdotool key ctrl+d
wait_for "Please Specify A Filename"
sleep 1
xdotool type --delay 20 "Z:${work//\//\\}\\got.dat"
xdotool key Return
wait_for "Receiving Status"
sleep 1
# Transfer, where the centred dialog puts it on this desktop.
xdotool mousemove 322 326 click 1
sleep 8
shot vx20-gui-win-download.png
for _ in $(seq 300); do
    kill -0 "${pids[1]}" 2>/dev/null || break  # the box ends after one transfer
    sleep 0.2
done
sleep 2
shot vx20-gui-win-complete.png
xdotool key Return

status=0
[ -e "$work/want/got.dat" ] || { echo "the emulator wrote no image set" >&2; exit 1; }
for want in "$work"/want/got.*; do
    got=$work/got.${want##*.}
    if [ "${want##*.}" = dat ]; then
        # The index names the partition files by the full path it was written under.
        if ! cmp -s <(sed 's/.*[\\/]//' "$want") <(sed 's/.*[\\/]//' "$got"); then
            echo "differs: ${got##*/}" >&2
            status=1
        fi
    elif ! cmp -s "$want" "$got"; then
        echo "differs: ${got##*/}" >&2
        status=1
    fi
done
[ $status -eq 0 ] && echo "image set downloaded byte for byte"
exit $status
