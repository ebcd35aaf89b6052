#!/usr/bin/env bash
# Installs vx20's Windows installer silently under wine in a new prefix of its own, checks
# what it laid down (files, settings, Start-menu entries, the Add/Remove Programs entry)
# and that the programs run from there, uninstalls it silently and checks that nothing is
# left. A second round changes config.ini first: a reinstall keeps the user's settings
# and the uninstaller leaves the changed file in place.
# Usage: windows_installer_test.sh SETUP.exe VERSION [with-gui]
set -euo pipefail

setup=$(realpath "$1")
version=$2
with_gui=${3:-}

# The desktop program needs a display.
if [ -n "$with_gui" ] && [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a "$0" "$@"
fi

work=$(mktemp -d)
export WINEPREFIX=$work/prefix
export WINEARCH=win64
export WINEDEBUG=-all
# No .NET or HTML engine in the prefix: nothing here needs them, and without this the boot
# tries to install them.
export WINEDLLOVERRIDES='mscoree,mshtml='

cleanup() {
    timeout 30 wineserver -k >/dev/null 2>&1 </dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
t0=$SECONDS
note() { printf '[%3d s] %s\n' $((SECONDS - t0)) "$*"; }

# Every wine command is bounded in time, with its output in a file rather than a pipe: a
# process that wine starts on the side can hold a pipe open long after the command ended.
out=$work/out
run() {
    local seconds=$1
    shift
    timeout -k 5 "$seconds" "$@" >"$out" 2>&1 </dev/null
}
unix_path() {
    run 30 wine winepath -u "$1" || fail "winepath $1"
    tr -d '\r\n' <"$out"
}
# A file's text without its CR line ends.
text() { tr -d '\r' <"$1"; }

# The prefix's server first, detached, then the boot.
note "new wine prefix"
timeout 30 wineserver -p >/dev/null 2>&1 </dev/null || true
run 180 wine wineboot -i || fail "wineboot -i: $(cat "$out")"

run 30 wine cmd /c 'echo %ProgramW6432%^|%APPDATA%' || fail "cmd: $(cat "$out")"
IFS='|' read -r win_program_files win_appdata < <(tr -d '\r' <"$out")
program_dir=$(unix_path "$win_program_files\\vx20")
settings_dir=$(unix_path "$win_appdata\\vx20")
menu_dir=$(unix_path "$win_appdata\\Microsoft\\Windows\\Start Menu\\Programs\\vx20")
config=$settings_dir/config.ini
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\vx20'

programs=(vx20.exe)
[ -n "$with_gui" ] && programs+=(vx20-gui.exe)
installed_files=("${programs[@]}" vx20-guide.html vx20-gui-main.png vx20-gui-download.png
    Uninstall.exe)
shortcuts=("vx20 User Guide.lnk")
[ -n "$with_gui" ] && shortcuts+=(vx20.lnk)

install() {
    note "install: $(basename "$setup") /S"
    run 120 wine "$setup" /S || fail "the installer failed (status $?): $(cat "$out")"
}

check_installed() {
    local f
    for f in "${installed_files[@]}"; do
        [ -s "$program_dir/$f" ] || fail "not installed: $program_dir/$f"
    done
    if [ -z "$with_gui" ] && [ -e "$program_dir/vx20-gui.exe" ]; then
        fail "vx20-gui.exe installed by a build without it"
    fi
    for f in "${shortcuts[@]}"; do
        [ -s "$menu_dir/$f" ] || fail "no Start-menu entry $menu_dir/$f"
    done
    [ -s "$config" ] || fail "no $config"

    run 30 wine reg query "$uninstall_key" || fail "no Add/Remove Programs entry $uninstall_key"
    local entry
    entry=$(tr -d '\r' <"$out")
    grep -Eq '^\s+DisplayName\s+REG_SZ\s+vx20' <<<"$entry" || fail "DisplayName: $entry"
    grep -Eq "^\s+DisplayVersion\s+REG_SZ\s+$version\$" <<<"$entry" || fail "DisplayVersion: $entry"
    local uninstaller
    uninstaller=$(sed -n 's/^\s*UninstallString\s\+REG_SZ\s\+"\(.*\)"$/\1/p' <<<"$entry")
    [ "$uninstaller" = "$win_program_files\\vx20\\Uninstall.exe" ] ||
        fail "UninstallString names '$uninstaller'"
}

# The settings a new installation starts with.
check_new_settings() {
    local settings last_dir
    settings=$(text "$config")
    grep -qx '\[OPTIONS\]' <<<"$settings" || fail "config.ini has no [OPTIONS]: $settings"
    grep -qx 'Port=COM1' <<<"$settings" || fail "config.ini Port: $settings"
    grep -qx 'PacketLength=2048' <<<"$settings" || fail "config.ini PacketLength: $settings"
    last_dir=$(sed -n 's/^LastDir=//p' <<<"$settings")
    case $last_dir in
    *'\Documents\') ;;
    *) fail "LastDir should be the Documents folder with a backslash at the end: '$last_dir'" ;;
    esac
    [ -d "$(unix_path "$last_dir")" ] || fail "LastDir $last_dir is no folder"
}

check_programs_run() {
    note "vx20.exe --version from the installed folder"
    run 30 wine "$win_program_files\\vx20\\vx20.exe" --version ||
        fail "vx20.exe --version failed: $(cat "$out")"
    [ "$(text "$out")" = "vx20 $version" ] || fail "vx20.exe --version printed: $(cat "$out")"

    [ -n "$with_gui" ] || return 0
    # Started through its Start-menu entry, as a user starts it: in the folder of
    # config.ini, so the main dialog opens (without it the program shows an error box).
    note "vx20-gui.exe from its Start-menu entry"
    timeout -k 5 60 wine start /unix "$menu_dir/vx20.lnk" >/dev/null 2>&1 </dev/null &
    local deadline=$((SECONDS + 30)) window=
    while [ $SECONDS -lt $deadline ]; do
        window=$(timeout 5 xdotool search --name '^VX20 Box Image Uploader/Downloader$' 2>/dev/null || true)
        [ -n "$window" ] && break
        if timeout 5 xdotool search --name '^Error$' >/dev/null 2>&1; then
            fail "vx20-gui.exe started from its Start-menu entry shows an error box"
        fi
        sleep 0.5
    done
    [ -n "$window" ] || fail "vx20-gui.exe showed no main dialog within 30 s"
    run 30 wine taskkill /f /im vx20-gui.exe || true
    wait || true
}

# The uninstaller copies itself to the temporary folder, starts the copy and ends; the copy
# removes the installation, the registry entry last.
uninstall() {
    note "uninstall: Uninstall.exe /S"
    run 60 wine "$program_dir/Uninstall.exe" /S || fail "the uninstaller failed: $(cat "$out")"
    local deadline=$((SECONDS + 60))
    while run 30 wine reg query "$uninstall_key"; do
        [ $SECONDS -lt $deadline ] || fail "the uninstaller did not finish within 60 s"
        sleep 0.5
    done
    sleep 1  # the copy's last steps after the registry
}

check_removed() {
    [ ! -e "$program_dir" ] || fail "left behind: $program_dir: $(ls -A "$program_dir")"
    [ ! -e "$menu_dir" ] || fail "left behind: $menu_dir: $(ls -A "$menu_dir")"
}

# Round one: a new installation, untouched, leaves nothing behind.
install
check_installed
check_new_settings
check_programs_run
uninstall
check_removed
[ ! -e "$settings_dir" ] || fail "left behind: $settings_dir: $(ls -A "$settings_dir")"
note "round one passed: installed, ran, removed without a trace"

# Round two: settings the user changed survive a reinstall and the uninstaller.
install
check_installed
printf '[OPTIONS]\r\nLastDir=C:\\images\\\r\nPort=COM3\r\n' >"$config"
install
check_installed
settings=$(text "$config")
grep -qx 'Port=COM3' <<<"$settings" || fail "a reinstall changed the user's Port: $settings"
grep -qx 'LastDir=C:\\images\\' <<<"$settings" || fail "a reinstall changed LastDir: $settings"
grep -qx 'PacketLength=2048' <<<"$settings" ||
    fail "a reinstall did not add the missing PacketLength: $settings"
uninstall
check_removed
[ "$(text "$config")" = "$settings" ] || fail "the uninstaller removed or changed the user's config.ini"
note "round two passed: the user's settings kept"
