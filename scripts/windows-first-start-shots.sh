#!/usr/bin/env bash
# Screenshots of the installed Windows program's first start, as a new user meets it: the
# installer run silently in a new wine prefix (wine's theme left on), then on one virtual
# desktop, with clicks sent by xdotool:
#   vx20-gui-win-first-start.png  Explorer in C:\Program Files\vx20, vx20-gui.exe opened there
#   vx20-gui-win-first-start-about.png  then its Help > About, which names the settings file
#   vx20-gui-win-open-urt.png     Explorer in a folder of the user's, a .urt file opened there
# Each start is a first start (no settings anywhere); the script fails unless the program made
# the user's %APPDATA%\vx20\config.ini and none in the folder it started in.
# Usage: scripts/windows-first-start-shots.sh WINDOWS_BUILD HOST_BUILD [OUT_DIR]   (OUT_DIR: docs)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
winbuild=$(cd "${1:?windows build}" && pwd)
hostbuild=$(cd "${2:?host build with vx20-box}" && pwd)
out=$(cd "${3:-$here/docs}" && pwd)
setup=$(ls "$winbuild"/vx20-*-setup.exe)

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all LC_ALL=C.UTF-8
# No .NET or HTML engine, and no menu entries on the Linux desktop of whoever runs this.
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
display=:$((90 + RANDOM % 100))
xvfb_pid=""
cleanup() {
    local job
    for job in $(jobs -p); do kill "$job" 2>/dev/null || true; done
    timeout 30 wineserver -k >/dev/null 2>&1 </dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

quiet() { timeout -k 5 "$1" "${@:2}" >/dev/null 2>&1 </dev/null; }
unix_path() { timeout 30 wine winepath -u "$1" 2>/dev/null </dev/null | tr -d '\r\n'; }

Xvfb "$display" -screen 0 800x600x24 >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
quiet 30 wineserver -p || true
quiet 180 wine wineboot -i
quiet 120 wine "$setup" /S
# Every window on one virtual desktop, which draws their frames without a window manager.
quiet 30 wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f
quiet 30 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 800x600 /f
# The desktop that the boot started does not take that: a new server, a new desktop.
quiet 30 wineserver -k || true
quiet 30 wineserver -w || true
quiet 30 wineserver -p || true

win_appdata=$(timeout 30 wine cmd /c 'echo %APPDATA%' 2>/dev/null </dev/null | tr -d '\r\n')
win_profile=$(timeout 30 wine cmd /c 'echo %USERPROFILE%' 2>/dev/null </dev/null | tr -d '\r\n')
settings_dir=$(unix_path "$win_appdata\\vx20")
program_dir=$(unix_path 'C:\Program Files\vx20')
win_user_dir="$win_profile\\Übertragungen"
user_dir=$(unix_path "$win_user_dir")
mkdir -p "$user_dir"
"$hostbuild/bin/vx20-box" generate --out "$work/set" --name set --urt resource >/dev/null
cp "$work/set/set.urt" "$user_dir/Kanäle.urt"

shot() { import -display "$display" -window root "$1"; }
# A screenshot once the screen stays the same for a second: every window drawn.
settled_shot() {
    local before=$work/before.png
    shot "$before"
    for _ in $(seq 30); do
        sleep 1
        shot "$1"
        [ "$(compare -metric AE "$before" "$1" null: 2>&1)" = 0 ] && return 0
        cp "$1" "$before"
    done
    echo "the screen did not settle for $1" >&2
    return 1
}
# The bottom right corner of the screen is not black: the desktop is painted.
desktop_painted() {
    shot "$work/probe.png"
    [ "$(convert "$work/probe.png" -format '%[fx:p{799,599}.r+p{799,599}.g+p{799,599}.b > 0]' info:)" = 1 ]
}
# Waits until a window is drawn on the desktop (whose bottom right corner is not black, the
# bare screen's colour).
wait_drawn() {
    for _ in $(seq 120); do
        desktop_painted && [ "$(convert "$work/probe.png" -format '%k' info:)" -gt 1 ] && return 0
        sleep 0.5
    done
    echo "nothing was drawn: $1" >&2
    return 1
}
# Waits for the program to make the user's settings file: its first start has begun.
wait_settings() {
    for _ in $(seq 120); do
        [ -s "$settings_dir/config.ini" ] && return 0
        sleep 0.5
    done
    echo "vx20-gui.exe made no $win_appdata\\vx20\\config.ini: $1" >&2
    return 1
}
stop_all() {
    quiet 30 wine taskkill /f /im vx20-gui.exe || true
    quiet 30 wine taskkill /f /im explorer.exe || true
    sleep 2
}
# Explorer's window opens at the desktop's top left: its list's rows are 17 pixels apart.
open_row() {  # open_row ROW: double-clicks the list's ROW (1 = the first)
    xdotool mousemove 210 $((109 + 17 * ($1 - 1))) click --repeat 2 --delay 120 1
}

# Explorer in the program folder, vx20-gui.exe (its third row) opened there.
quiet 120 wine explorer 'C:\Program Files\vx20' &
wait_drawn "Explorer in C:\\Program Files\\vx20"
sleep 3
open_row 3
wait_settings "opened from Explorer in its Program Files folder"
sleep 2
settled_shot "$out/vx20-gui-win-first-start.png"
[ ! -e "$program_dir/config.ini" ] || { echo "a config.ini was made in Program Files" >&2; exit 1; }
# Help > About names the settings file that start made.
xdotool key alt+h
sleep 1
xdotool key a
sleep 2
settled_shot "$out/vx20-gui-win-first-start-about.png"
stop_all

# Explorer in the user's folder, the .urt file (its only row) opened there.
rm -rf "$settings_dir"
quiet 120 wine explorer "$win_user_dir" &
wait_drawn "Explorer in $win_user_dir"
sleep 3
open_row 1
wait_settings "a .urt file opened from Explorer"
sleep 2
settled_shot "$out/vx20-gui-win-open-urt.png"
[ ! -e "$user_dir/config.ini" ] || { echo "a config.ini was made in the user's folder" >&2; exit 1; }
stop_all
echo "saved in $out: vx20-gui-win-first-start.png, vx20-gui-win-first-start-about.png," \
    "vx20-gui-win-open-urt.png"
