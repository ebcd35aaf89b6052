#!/usr/bin/env bash
# Installs vx20's Windows installer silently under wine in a new prefix of its own and meets
# it as a new user of that machine would:
#  - what it lays down for every user: the programs and the licence in Program Files, the
#    Start-menu entries of all users, the Add/Remove Programs entry, the PATH, the .urt and
#    .dat file types; and no settings file;
#  - vx20.exe started by name from a new console;
#  - with the desktop program: its first start from the Start menu, from its Program Files
#    folder, from a folder of the user's, by opening a .urt file and by the .dat verb's
#    command: each shows the main dialog, never an error, and makes the user's
#    %APPDATA%\vx20\config.ini, not a config.ini in the folder it started in;
#  - the silent uninstall: nothing left in the file system or the registry but the user's
#    config.ini, and the PATH exactly as it was;
#  - then a table of PATHs, each installed over and uninstalled: what is added and taken away,
#    and the PATHs left alone because the installer could not change them whole.
# Usage: windows_installer_test.sh SETUP.exe VERSION [with-gui]
set -euo pipefail

setup=$(realpath "$1")
version=$2
with_gui=${3:-}
license=$(realpath "$(dirname "$0")/../../LICENSE")

# The desktop program needs a display.
if [ -n "$with_gui" ] && [ -z "${DISPLAY:-}" ]; then
    exec "$(dirname "$0")/../../scripts/on-virtual-display.sh" "$0" "$@"
fi

work=$(mktemp -d)
export WINEPREFIX=$work/prefix
export WINEARCH=win64
export WINEDEBUG=-all
# No .NET or HTML engine in the prefix: nothing here needs them, and without this the boot
# tries to install them. No menu builder: the Start-menu entries would become menu entries
# of the Linux desktop of whoever runs the test.
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
# Names outside ASCII reach wine whole only through a UTF-8 locale.
export LC_ALL=C.UTF-8

cleanup() {
    timeout 30 wineserver -k >/dev/null 2>&1 </dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# A check that lets the test go on to the next one.
check() {
    local what=$1
    shift
    if "$@"; then
        echo "   ok: $what"
    else
        echo " FAIL: $what" >&2
        failures=$((failures + 1))
    fi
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

run 30 wine cmd /c 'echo %ProgramW6432%^|%ProgramData%^|%APPDATA%^|%USERPROFILE%' ||
    fail "cmd: $(cat "$out")"
IFS='|' read -r win_program_files win_program_data win_appdata win_profile < <(tr -d '\r' <"$out")
win_program_dir="$win_program_files\\vx20"
program_dir=$(unix_path "$win_program_dir")
menu_dir=$(unix_path "$win_program_data\\Microsoft\\Windows\\Start Menu\\Programs\\vx20")
user_menu_dir=$(unix_path "$win_appdata\\Microsoft\\Windows\\Start Menu\\Programs\\vx20")
settings_dir=$(unix_path "$win_appdata\\vx20")
config=$settings_dir/config.ini
drive_c=$(unix_path 'C:\')
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\vx20'
environment_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'

# A folder of the user's, named outside ASCII, with a .urt stream and an image set to open.
# (Not in Documents: wine links that to the Linux home folder.)
win_user_dir="$win_profile\\Übertragungen"
user_dir=$(unix_path "$win_user_dir")
mkdir -p "$user_dir"
printf '\0\0\0\0\0\1' >"$user_dir/Kanäle.urt"
printf 'box.ur1\r\n' >"$user_dir/box.dat"

# `reg query ARGS...` with its output in $out: status 0 when found, 1 when reg says there is
# no such key or value. Anything else (wine failing to start it, say) is tried again, so that
# it is never taken for an answer.
reg_query() {
    local attempt
    for attempt in 1 2 3; do
        run 30 wine reg query "$@" && return 0
        grep -q 'Unable to find' "$out" && return 1
        sleep 1
    done
    fail "reg query $*: $(cat "$out")"
}

# The machine's PATH as "TYPE|TEXT", or "absent".
machine_path() {
    if ! reg_query "$environment_key" /v PATH; then
        echo absent
        return
    fi
    tr -d '\r' <"$out" | sed -n 's/^    [Pp][Aa][Tt][Hh]    \(REG_[A-Z_]*\)    \(.*\)$/\1|\2/p'
}
set_machine_path() {  # set_machine_path TYPE TEXT, or "absent"
    if [ "$1" = absent ]; then
        run 30 wine reg delete "$environment_key" /v PATH /f || fail "reg delete PATH"
    else
        run 30 wine reg add "$environment_key" /v PATH /t "$1" /d "$2" /f ||
            fail "reg add PATH: $(cat "$out")"
    fi
}

# Everything in drive C: but the temporary folders, and every registry line naming vx20.
snapshot_files() {
    (cd "$drive_c" && find . -path '*/Temp' -prune -o -print | LC_ALL=C sort)
}
registry_naming_vx20() {
    local hive
    for hive in HKEY_LOCAL_MACHINE HKEY_CURRENT_USER; do
        run 120 wine regedit /E 'C:\registry.reg' "$hive" || fail "regedit /E $hive"
        iconv -f UTF-16 -t UTF-8 "$drive_c/registry.reg" | tr -d '\r' | grep -i 'vx20' || true
        rm -f "$drive_c/registry.reg"
    done
}

# A crash that wine reports in LOG counts as a failed check.
no_crash() {  # no_crash WHAT LOG
    local crash
    crash=$(grep -a 'Unhandled' "$2" || true)
    [ -z "$crash" ] || check "$1 did not crash: $crash" false
}

install() {
    note "install: $(basename "$setup") /S"
    run 120 wine "$setup" /S || fail "the installer failed (status $?): $(cat "$out")"
    no_crash "the installer" "$out"
}

# The uninstaller copies itself to the temporary folder, starts the copy and ends; the copy
# removes the installation, the registry entry last.
uninstall() {
    note "uninstall: vx20-uninstall.exe /S"
    # Its own log: the copy it starts writes there too, after this command ended.
    timeout -k 5 60 wine "$program_dir/vx20-uninstall.exe" /S >"$work/uninstall.log" 2>&1 </dev/null ||
        fail "the uninstaller failed: $(cat "$work/uninstall.log")"
    local deadline=$((SECONDS + 60))
    while reg_query "$uninstall_key"; do
        [ $SECONDS -lt $deadline ] || fail "the uninstaller did not finish within 60 s"
        sleep 0.5
    done
    sleep 1  # the copy's last steps after the registry
    no_crash "the uninstaller" "$work/uninstall.log"
}

registry_value() {  # registry_value KEY NAME ("" for the default value): its text
    if [ -z "$2" ]; then
        reg_query "$1" /ve || return 1
        tr -d '\r' <"$out" | sed -n 's/^    (Default)    REG_[A-Z_]*    //p'
    else
        reg_query "$1" /v "$2" || return 1
        tr -d '\r' <"$out" | sed -n "s/^    $2    REG_[A-Z_]*    //p"
    fi
}

# --- a new installation --------------------------------------------------------------------

path_before=$(machine_path)
[ "$path_before" != absent ] || fail "the new prefix has no PATH"
files_before=$(snapshot_files)
[ -z "$(registry_naming_vx20)" ] || fail "the new prefix names vx20 in its registry already"

install

installed_files=(vx20.exe vx20-guide.html vx20-gui-main.png vx20-gui-download.png LICENSE.txt
    vx20-uninstall.exe)
[ -n "$with_gui" ] && installed_files+=(vx20-gui.exe)
for f in "${installed_files[@]}"; do
    check "installed: $win_program_dir\\$f" test -s "$program_dir/$f"
done
if [ -z "$with_gui" ]; then
    check "no vx20-gui.exe from a build without it" test ! -e "$program_dir/vx20-gui.exe"
fi
check "LICENSE.txt is the project's LICENSE" cmp -s <(text "$program_dir/LICENSE.txt") "$license"

check "the user guide's Start-menu entry is the all-users' and opens the guide" \
    grep -qa 'vx20-guide.html' "$menu_dir/vx20 User Guide.lnk"
if [ -n "$with_gui" ]; then
    check "the desktop program's Start-menu entry is the all-users'" test -s "$menu_dir/vx20.lnk"
fi
check "nothing in the installing user's own Start menu" test ! -e "$user_menu_dir"
check "no settings written by the installer" test ! -e "$settings_dir"

check "DisplayName in Add/Remove Programs" \
    test "$(registry_value "$uninstall_key" DisplayName)" = "vx20 - VX20 Box Image Uploader/Downloader"
check "DisplayVersion $version" test "$(registry_value "$uninstall_key" DisplayVersion)" = "$version"
check "UninstallString names vx20-uninstall.exe" \
    test "$(registry_value "$uninstall_key" UninstallString)" = "\"$win_program_dir\\vx20-uninstall.exe\""

path_installed=$(machine_path)
check "the machine's PATH gains the program folder at its end, its type kept" \
    test "$path_installed" = "$path_before;$win_program_dir"
note "vx20 by name in a new console, in the user's folder"
(cd "$user_dir" && run 30 wine cmd /c vx20 --version) || true
check "vx20 --version from the PATH prints \"vx20 $version\" ($(text "$out" | head -n 1))" \
    test "$(text "$out")" = "vx20 $version"

if [ -n "$with_gui" ]; then
    send_command="\"$win_program_dir\\vx20-gui.exe\" \"%1\""
    check ".urt files are vx20's" test "$(registry_value 'HKCR\.urt' '')" = vx20.urt
    check ".urt opens with \"Send to the box with vx20\"" \
        test "$(registry_value 'HKCR\vx20.urt\shell\open' '')" = "Send to the box with vx20"
    check ".urt's command gives the file to vx20-gui.exe" \
        test "$(registry_value 'HKCR\vx20.urt\shell\open\command' '')" = "$send_command"
    dat_verb='HKCR\SystemFileAssociations\.dat\shell\vx20.send'
    check ".dat image sets have the verb \"Send to the box with vx20\"" \
        test "$(registry_value "$dat_verb" '')" = "Send to the box with vx20"
    check ".dat's verb gives the file to vx20-gui.exe" \
        test "$(registry_value "$dat_verb\\command" '')" = "$send_command"
fi

# --- the desktop program's first start, every way a user starts it ---------------------------

visible_window() { { timeout 5 xdotool search --onlyvisible --name "$1" 2>/dev/null || true; } | head -n 1; }

# first_start WHAT START_FOLDER(unix) WINDOW_AFTER_MAIN COMMAND...: starts the program with
# no settings anywhere; the main dialog (and WINDOW_AFTER_MAIN, when given) must come up with
# no error box, and the user's config.ini be made, not one in the start folder.
first_start() {
    local what=$1 folder=$2 second=$3
    shift 3
    note "vx20-gui.exe: $what"
    rm -rf "$settings_dir"
    timeout -k 5 60 "$@" >"$work/start.log" 2>&1 </dev/null &
    local deadline=$((SECONDS + 30)) main="" next="" error=""
    while [ $SECONDS -lt $deadline ]; do
        error=$(visible_window 'Error$')
        [ -n "$error" ] && break
        main=$(visible_window '^VX20 Box Image Uploader/Downloader$')
        [ -n "$second" ] && next=$(visible_window "^$second\$")
        [ -n "$main" ] && { [ -z "$second" ] || [ -n "$next" ]; } && break
        sleep 0.5
    done
    [ -n "$main" ] && [ -z "$error" ] && sleep 1 && error=$(visible_window 'Error$')
    check "$what: no error box" test -z "$error"
    check "$what: the main dialog is up" test -n "$main"
    [ -z "$second" ] || check "$what: \"$second\" is up" test -n "$next"
    check "$what: the user's settings are made in $win_appdata\\vx20" grep -qs "^LastDir=" "$config"
    check "$what: no config.ini made in the folder it started in" test ! -e "$folder/config.ini"
    run 30 wine taskkill /f /im vx20-gui.exe || true
    wait || true
    deadline=$((SECONDS + 15))
    while [ -n "$(visible_window '^VX20 Box Image Uploader/Downloader$')" ]; do
        [ $SECONDS -lt $deadline ] || fail "vx20-gui.exe did not end"
        sleep 0.3
    done
}

if [ -n "$with_gui" ]; then
    first_start "its Start-menu entry" "$program_dir" "" \
        wine start /unix "$menu_dir/vx20.lnk"
    first_start "opened in its Program Files folder (Explorer)" "$program_dir" "" \
        wine start /d "$win_program_dir" "$win_program_dir\\vx20-gui.exe"
    first_start "started in a folder of the user's" "$user_dir" "" \
        wine start /d "$win_user_dir" "$win_program_dir\\vx20-gui.exe"
    first_start "a .urt file opened in the user's folder" "$user_dir" "Sending status" \
        wine start /d "$win_user_dir" "$win_user_dir\\Kanäle.urt"
    # wine's shell does not read SystemFileAssociations; its command, as Explorer runs it.
    first_start "the .dat verb's command" "$user_dir" "Sending Status" \
        wine start /d "$win_user_dir" "$win_program_dir\\vx20-gui.exe" "$win_user_dir\\box.dat"
    cp "$config" "$work/users-config.ini" 2>/dev/null || true
fi

# --- the uninstall --------------------------------------------------------------------------

uninstall
check "the PATH is exactly as before the installation" test "$(machine_path)" = "$path_before"
left=$(diff <(echo "$files_before") <(snapshot_files) | sed -n 's/^> //p' || true)
want_left=""
if [ -n "$with_gui" ]; then
    want_left=$(printf './%s\n' "${settings_dir#"$drive_c"}" "${config#"$drive_c"}")
    check "the user's config.ini is kept as it was" cmp -s "$config" "$work/users-config.ini"
fi
detail=""
[ "$left" = "$want_left" ] || detail=": $(echo $left)"
check "nothing left in C: but the user's settings$detail" test "$left" = "$want_left"
gone=$(diff <(echo "$files_before") <(snapshot_files) | sed -n 's/^< //p' || true)
check "nothing that was there before is gone${gone:+: $(echo $gone)}" test -z "$gone"
left=$(registry_naming_vx20)
check "nothing in the registry names vx20${left:+: $left}" test -z "$left"

# --- the PATH, case by case -------------------------------------------------------------------
# Each case sets the machine's PATH, installs, compares the PATH with what it should be, and
# uninstalls: the PATH must then be exactly as set. "same" means untouched by the install.
folder=$win_program_dir
long=$(printf 'C:\\tools\\%04d;' $(seq 1 80))       # 1120 characters: more than an installer string holds
near=$(printf 'C:\\tools\\%04d;' $(seq 1 72))C:\\x  # 1012: read whole, but the folder would not fit
path_cases=(
    # name | type before | PATH before | PATH after the install
    "ends with a separator|REG_EXPAND_SZ|%SystemRoot%\\system32;C:\\tools;|%SystemRoot%\\system32;C:\\tools;$folder;"
    "empty elements kept|REG_EXPAND_SZ|C:\\a;;C:\\b|C:\\a;;C:\\b;$folder"
    "plain text stays plain text|REG_SZ|C:\\a|C:\\a;$folder"
    "no PATH value at all|absent||$folder"
    "names the folder already, other letter case|REG_EXPAND_SZ|C:\\a;${folder,,};C:\\b|same"
    "too long to be read whole|REG_EXPAND_SZ|$long|same"
    "too long to take the folder|REG_EXPAND_SZ|$near|same"
)
differs() { [ "$1" = "$2" ] || printf ' is "%s", not "%s"' "$1" "$2"; }
for path_case in "${path_cases[@]}"; do
    IFS='|' read -r name type before after <<<"$path_case"
    set_machine_path "$type" "$before"
    want_before=$(machine_path)
    [ "$after" = same ] && want_after=$want_before || want_after="${type/absent/REG_EXPAND_SZ}|$after"
    install
    got=$(machine_path)
    check "PATH $name: after the install$(differs "$got" "$want_after")" test "$got" = "$want_after"
    uninstall
    got=$(machine_path)
    if [ "$name" = "names the folder already, other letter case" ]; then
        # The uninstaller takes the folder out, whoever put it there: it no longer exists.
        want_before="REG_EXPAND_SZ|C:\\a;C:\\b"
    fi
    check "PATH $name: after the uninstall$(differs "$got" "$want_before")" test "$got" = "$want_before"
done

if [ "$failures" -ne 0 ]; then
    echo "windows installer: $failures check(s) failed" >&2
    exit 1
fi
note "windows installer: passed"
