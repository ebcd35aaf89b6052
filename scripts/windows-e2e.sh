#!/usr/bin/env bash
# vx20.exe end to end under wine: a COM port of the build's own wine prefix reaches a
# pseudo-terminal on which the Linux box emulator plays the box. Checks, through that
# port: a download and an upload byte-exact both ways, inspect, a .urt upload, a box cut
# off mid-transfer, Ctrl-C during a transfer, and a paced download whose line time is
# within 2 % of the Linux build's on the same image; a second open of the open port; then
# the table of file names in many letters (tests/e2e/file_names.txt) and a long path, each
# downloaded, inspected and uploaded as an image set and as a .urt, with config.ini read
# from a working folder of that name or from a profile of that name, and the "Omega"
# look-alike never touched. With vx20-gui.exe built, the same through the desktop
# program's dialogs, started in a folder named in many letters (names through the save and
# open dialogs, wine's theme on): a download, an image-set and a .urt upload, the commands
# refused while a transfer runs, the bars' pixels, Setup, a config.ini without LastDir, and
# a new user's first start.
# Usage: scripts/windows-e2e.sh WINDOWS_BUILD_DIR HOST_BIN_DIR
# What wine cannot show: a second open of a COM port succeeds under wine (Windows refuses
# it), so exclusive use is left to the unit test of the arguments given to CreateFile.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: windows-e2e.sh WINDOWS_BUILD_DIR HOST_BIN_DIR}" && pwd)
host_bin=$(cd "${2:?usage: windows-e2e.sh WINDOWS_BUILD_DIR HOST_BIN_DIR}" && pwd)
exe=$build/bin/vx20.exe
work=$build/e2e
link=$work/com5   # the fixed path COM5 of the prefix names; vx20-box links it to its pty
readonly com=COM5
readonly step_limit=40   # seconds any one step may take
readonly pace_tolerance_percent=2

export WINEPREFIX=$build/wine
export WINEARCH=win64
export WINEDEBUG=-all
# Names on the Linux side are UTF-8, and wine reads them (and the arguments) so.
export LC_ALL=C.UTF-8

box_pid=""
stop_box() {
    if [[ -n $box_pid ]]; then
        kill "$box_pid" 2>/dev/null || true
        wait "$box_pid" 2>/dev/null || true
        box_pid=""
    fi
}
cleanup() {
    stop_box
    wineserver -k >/dev/null 2>&1 </dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    echo "windows-e2e: FAILED: $*" >&2
    for log in "$work"/*.log; do
        [[ -f $log ]] && { echo "--- $(basename "$log")" >&2; tail -n 15 "$log" >&2; }
    done
    exit 1
}
pass() { echo "   ok: $*"; }

# Starts the emulator in the background on a new pseudo-terminal linked as $link.
start_box() {
    rm -f "$link"
    "$host_bin/vx20-box" "$@" --link "$link" >"$work/box-$1.log" 2>&1 &
    box_pid=$!
    for _ in $(seq 100); do
        [[ -L $link ]] && return 0
        kill -0 "$box_pid" 2>/dev/null || fail "vx20-box $1 ended at once"
        sleep 0.05
    done
    fail "vx20-box $1 did not set up its port"
}

wait_box() {
    local status=0
    for _ in $(seq $((step_limit * 20))); do
        kill -0 "$box_pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$box_pid" 2>/dev/null && fail "vx20-box did not finish"
    wait "$box_pid" || status=$?
    box_pid=""
    [[ $status -eq 0 ]] || fail "vx20-box ended with status $status"
}

# A Linux path as wine names it: Z: and backslashes.
winpath() { echo "Z:${1//\//\\}"; }

# Runs vx20.exe in $work with a time limit; its status in $status, its output in LOG.log.
run_exe() {
    local log=$1
    shift
    status=0
    (cd "$work" && timeout "$step_limit" wine "$exe" "$@") >"$work/$log.log" 2>&1 </dev/null ||
        status=$?
}

# Waits until the running box has started sending partitions: the transfer is under way.
wait_transfer_running() {
    for _ in $(seq $((step_limit * 20))); do
        grep -q "data packets$" "$work/box-send.log" 2>/dev/null && { sleep 1; return 0; }
        sleep 0.05
    done
    fail "the transfer did not start"
}

same_set() {  # same_set DIR_A STEM_A DIR_B STEM_B WHAT
    for n in 1 2 3 4 5; do
        cmp -s "$1/$2.ur$n" "$3/$4.ur$n" || fail "$5: .ur$n differs"
    done
}

# The line time of a transfer from its trace: first byte received to the last byte moved.
line_ms() {
    tr -d '\r' <"$1" | awk '/ (<-|->) / { t = $1; if (first == "") first = $1 }
        END { if (first == "") exit 1; printf "%d\n", t - first }'
}

rm -rf "$work"
# vx20 stores an image set into a directory that is there.
mkdir -p "$work"/{pc,box,cut,int,again,native,paced}

echo "== COM5 of the wine prefix -> $link"
wine reg add 'HKLM\Software\Wine\Ports' /v "$com" /t REG_SZ /d "$link" /f \
    >/dev/null 2>&1 </dev/null || fail "cannot map $com"
# The server reads the port map when it starts; it comes up detached from this output.
wineserver -k >/dev/null 2>&1 </dev/null || true
wineserver -w >/dev/null 2>&1 </dev/null || true
wineserver -p >/dev/null 2>&1 </dev/null || true
wine wineboot >/dev/null 2>&1 </dev/null

# The prefix's user starts without settings of vx20: a transfer run where the working folder
# has no config.ini makes %APPDATA%\vx20\config.ini with the defaults, and one left by an
# earlier run (a packet length set in Setup) would change what the box is asked for.
appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null </dev/null | tr -d '\r')
user_settings=$(winepath -u "$appdata\\vx20\\config.ini" 2>/dev/null </dev/null)
[[ -n $appdata && -n $user_settings ]] || fail "no application data folder in the prefix"
rm -rf "$(dirname "$user_settings")"

"$host_bin/vx20-box" generate --out "$work/sent" --name image --urt app \
    >"$work/generate.log" 2>&1 || fail "vx20-box generate failed"

echo "== download, inspect, upload back"
start_box send --image "$work/sent/image.dat"
run_exe download download pc/image.dat --port "$com"
[[ $status -eq 0 ]] || fail "download ended with status $status"
wait_box
same_set "$work/sent" image "$work/pc" image "the downloaded set"
pass "download: the PC stored exactly what the box sent"

run_exe inspect inspect pc/image.dat
[[ $status -eq 0 ]] || fail "inspect ended with status $status"
pass "inspect: $(tr -d '\r' <"$work/inspect.log" | tail -n 1)"

start_box receive --out "$work/box" --name received
run_exe upload upload pc/image.dat --port "$com"
[[ $status -eq 0 ]] || fail "upload ended with status $status"
wait_box
same_set "$work/sent" image "$work/box" received "the uploaded set"
pass "upload: the box received exactly what it sent"

echo "== .urt upload"
run_exe inspect-urt inspect sent/image.urt
[[ $status -eq 0 ]] || fail "inspect of the .urt ended with status $status"
urt_packets=$(tr -d '\r' <"$work/inspect-urt.log" |
    sed -n 's/.*the file announces \([0-9][0-9]*\) data packets.*/\1/p')
[[ -n $urt_packets ]] || fail "inspect did not tell the .urt's packet count"
start_box receive --out "$work/box" --name stream --urt-count "$urt_packets"
run_exe urt upload sent/image.urt --port "$com"
[[ $status -eq 0 ]] || fail ".urt upload ended with status $status"
wait_box
cmp -s "$work/sent/image.urt" "$work/box/stream.urt" || fail "the box received another .urt"
pass ".urt upload: byte-exact"

echo "== the user's own settings, from any folder"
# %APPDATA%\vx20\config.ini names the port; vx20.exe started in a folder without a
# config.ini, without --port, finds it there.
mkdir -p "$(dirname "$user_settings")" "$work/anywhere"
printf '[OPTIONS]\r\nLastDir=C:\\\r\nPort=%s\r\nPacketLength=2048\r\n' "$com" >"$user_settings"
(cd "$work/anywhere" && timeout "$step_limit" wine "$exe" --help) >"$work/anywhere-help.log" 2>&1 </dev/null ||
    fail "vx20.exe --help failed"
tr -d '\r' <"$work/anywhere-help.log" | grep -qF "$appdata\\vx20\\config.ini" ||
    fail "vx20.exe --help does not name $appdata\\vx20\\config.ini"
start_box send --image "$work/sent/image.dat"
status=0
(cd "$work/anywhere" && timeout "$step_limit" wine "$exe" download got.dat) \
    >"$work/anywhere.log" 2>&1 </dev/null || status=$?
[[ $status -eq 0 ]] || fail "a download with the user's settings ended with status $status"
wait_box
same_set "$work/sent" image "$work/anywhere" got "the download with the user's settings"
[[ ! -e $work/anywhere/config.ini ]] || fail "vx20.exe made a config.ini in the working folder"
rm -f "$user_settings"
pass "a download without --port from another folder: Port of %APPDATA%\\vx20\\config.ini"

echo "== the box cut off mid-transfer"
start_box send --image "$work/sent/image.dat" --pace 115200
(cd "$work" && timeout "$step_limit" wine "$exe" download cut/image.dat --port "$com") \
    >"$work/cut.log" 2>&1 </dev/null &
exe_pid=$!
wait_transfer_running
kill -9 "$box_pid" 2>/dev/null || true
wait "$box_pid" 2>/dev/null || true
box_pid=""
status=0
wait "$exe_pid" || status=$?
[[ $status -eq 1 ]] || fail "a cut-off download ended with status $status, not 1"
grep -q "Error - Cannot read port" "$work/cut.log" || fail "a cut-off download did not say so"
pass "cut off: \"Error - Cannot read port\", status 1"

echo "== Ctrl-C during a transfer"
start_box send --image "$work/sent/image.dat" --pace 115200
(cd "$work" && exec wine "$exe" download int/image.dat --port "$com") \
    >"$work/interrupt.log" 2>&1 </dev/null &
exe_pid=$!
wait_transfer_running
kill -INT "$exe_pid"
status=0
for _ in $(seq $((step_limit * 20))); do
    kill -0 "$exe_pid" 2>/dev/null || break
    sleep 0.05
done
kill -0 "$exe_pid" 2>/dev/null && { kill -9 "$exe_pid"; fail "Ctrl-C did not end vx20.exe"; }
wait "$exe_pid" || status=$?
grep -q "Cancelled" "$work/interrupt.log" || fail "Ctrl-C did not cancel the transfer (status $status)"
stop_box
# The port is free again: the next transfer through it goes through.
start_box send --image "$work/sent/image.dat"
run_exe again download again/image.dat --port "$com"
[[ $status -eq 0 ]] || fail "the port was not free after Ctrl-C (status $status)"
wait_box
pass "Ctrl-C: \"$(tr -d '\r' <"$work/interrupt.log" | grep Cancelled | head -n 1)\"; the port is free again"

echo "== paced download (115200 baud), vx20.exe against the Linux vx20"
start_box send --image "$work/sent/image.dat" --pace 115200
(cd "$work" && timeout "$step_limit" "$host_bin/vx20" download native/image.dat \
    --port "$link" --trace native.trace) >"$work/paced-native.log" 2>&1 ||
    fail "the native paced download failed"
wait_box
start_box send --image "$work/sent/image.dat" --pace 115200
run_exe paced-wine download paced/image.dat --port "$com" --trace paced.trace
[[ $status -eq 0 ]] || fail "the paced download under wine ended with status $status"
wait_box
same_set "$work/sent" image "$work/paced" image "the paced download"
native_ms=$(line_ms "$work/native.trace") || fail "no line time in the native trace"
wine_ms=$(line_ms "$work/paced.trace") || fail "no line time in the wine trace"
diff_ms=$((wine_ms > native_ms ? wine_ms - native_ms : native_ms - wine_ms))
echo "   line time: Linux $native_ms ms, wine $wine_ms ms (difference $diff_ms ms)"
((diff_ms * 100 <= native_ms * pace_tolerance_percent)) ||
    fail "the paced download under wine is more than $pace_tolerance_percent % off the native one"
pass "paced: within $pace_tolerance_percent %"

echo "== a second open of the open port is refused, the first stays open"
start_box receive --out "$work/box" --name refused
status=0
(cd "$work" && VX20_TEST_PORT=$com timeout "$step_limit" wine "$build/bin/platform_win32_tests.exe" \
    --gtest_filter='Win32SerialLinkOnAPort.*') >"$work/second-open.log" 2>&1 </dev/null || status=$?
stop_box
tr -d '\r' <"$work/second-open.log" | grep -q '^\[  PASSED  \] 1 test' ||
    fail "a second open of the open port (status $status)"
pass "a second open of $com is refused; the port stays open and the box answers on it"

echo "== file names in many letters: download, inspect, upload as a set and as a .urt"
# Each name gets a working folder of its own name holding config.ini (Port=COM5, no
# --port given) and the image set; a long path of 259 characters and more bytes joins
# them. The "Omega" files beside "Ωmega" must never be touched. Each transfer has a box of
# its own, started afresh.
names_dir=$work/names
mkdir -p "$names_dir"
mapfile -t names < <(grep -v '^#' "$here/tests/e2e/file_names.txt" | grep -v '^$')
stems=()
for name in "${names[@]}"; do
    mkdir -p "$names_dir/$name"
    stems+=("$names_dir/$name/$name")
done
# The long path, counted in Windows' form (Z: and the folders): 259 characters.
long_dir=$names_dir
while (( ${#long_dir} + 2 < 259 - 60 )); do
    long_dir+=/Länge$(printf 'ü%.0s' $(seq 45))
done
mkdir -p "$long_dir"
long_name=$(printf 'ü%.0s' $(seq $((259 - 2 - ${#long_dir} - 1 - 4))))
stems+=("$long_dir/$long_name")
(( ${#stems[-1]} + 2 + 4 == 259 )) || fail "the long path is not 259 characters"
for stem in "${stems[@]}"; do
    printf '[OPTIONS]\r\nLastDir=%s\\\r\nPort=%s\r\n' "$(winpath "$(dirname "$stem")")" "$com" \
        >"$(dirname "$stem")/config.ini"
    cp "$work/sent/image.urt" "$stem.urt"
done
omega=$names_dir/Ωmega
for suffix in dat ur1 ur2 ur3 ur4 ur5 urt; do
    echo "not this one: $suffix" >"$omega/Omega.$suffix"
done
# Runs vx20.exe in the folder of STEM, without --port; its status in $status.
run_named() {
    local stem=$1 log=$2
    shift 2
    status=0
    (cd "$(dirname "$stem")" && timeout "$step_limit" wine "$exe" "$@") >"$work/$log.log" 2>&1 \
        </dev/null || status=$?
}
# A box of its own for each transfer: a box serving one after another (--serve) now and
# then misses wine's next open of the port.
transfer_named() {  # transfer_named STEM LOG BOX_ARGS... -- VX20_ARGS...
    local stem=$1 log=$2 box_args=()
    shift 2
    while [[ $1 != -- ]]; do box_args+=("$1"); shift; done
    shift
    start_box "${box_args[@]}"
    run_named "$stem" "$log" "$@"
    [[ $status -eq 0 ]] || fail "$log: vx20.exe $* ended with status $status"
    wait_box
}

# The user's own settings in a profile of each name: Windows' application data folder
# moved there (User Shell Folders), vx20.exe started in a folder without config.ini. The
# first download makes the profile's config.ini (the port given on the command line);
# with its Port set to COM5, the second needs no --port.
shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
set_app_data() {
    wine reg add "$shell_folders" /v AppData /t REG_EXPAND_SZ /d "$1" /f >/dev/null 2>&1 \
        </dev/null || fail "cannot move the application data folder"
}
mkdir -p "$names_dir/no settings"
nowhere=$names_dir/no\ settings/x  # a stem whose folder holds no config.ini

send=(send --image "$work/sent/image.dat")
for stem in "${stems[@]}"; do
    name=$(basename "$stem")
    profile=$names_dir/profiles/$name
    mkdir -p "$profile"
    set_app_data "$(winpath "$profile")"
    transfer_named "$nowhere" names-profile-made "${send[@]}" -- \
        download "$(winpath "$profile")\\set.dat" --port "$com"
    [[ -f $profile/vx20/config.ini ]] || fail "no config.ini made in the profile $name"
    sed -i 's/^Port=.*/Port=COM5\r/' "$profile/vx20/config.ini"
    transfer_named "$nowhere" names-profile "${send[@]}" -- \
        download "$(winpath "$profile")\\set.dat"
    transfer_named "$stem" names-download "${send[@]}" -- download "$(winpath "$stem").dat"
    same_set "$work/sent" image "$(dirname "$stem")" "$name" "the set downloaded as $name.dat"
    want=$(for n in 1 2 3 4 5; do printf '%s.ur%s\n' "$(winpath "$stem")" $n; done)
    [[ $(cat "$stem.dat") == "$want" ]] || fail "$name.dat does not name its files in UTF-8"
    for kind in dat urt; do
        run_named "$stem" names-inspect inspect "$(winpath "$stem").$kind"
        [[ $status -eq 0 ]] || fail "inspect of $name.$kind ended with status $status"
        tr -d '\r' <"$work/names-inspect.log" | grep -qF "$(winpath "$stem").$kind" ||
            fail "inspect did not name $name.$kind as given"
    done
done
set_app_data '%USERPROFILE%\AppData\Roaming'
pass "${#stems[@]} names: settings made and read in a profile of that name"
pass "${#stems[@]} names: downloaded byte-exact, the index in UTF-8, inspected (.dat and .urt)"

for stem in "${stems[@]}"; do
    rm -rf "$work/names-box"
    transfer_named "$stem" names-upload receive --out "$work/names-box" --name got -- \
        upload "$(winpath "$stem").dat"
    same_set "$work/sent" image "$work/names-box" got "the set uploaded as $(basename "$stem").dat"
    transfer_named "$stem" names-urt receive --out "$work/names-box" --name got \
        --urt-count "$urt_packets" -- upload "$(winpath "$stem").urt"
    cmp -s "$work/sent/image.urt" "$work/names-box/got.urt" ||
        fail "the box received another .urt for $(basename "$stem").urt"
done
for suffix in dat ur1 ur2 ur3 ur4 ur5 urt; do
    [[ $(cat "$omega/Omega.$suffix") == "not this one: $suffix" ]] ||
        fail "Omega.$suffix beside Ωmega was touched"
done
pass "${#stems[@]} names: uploaded as sets and as .urt files, byte-exact; Omega untouched"

# vx20-gui.exe through its dialogs: a download, an image-set upload and a .urt upload of
# files named in many letters beside an "Omega" look-alike, with clicks and typed names
# sent as messages by vx20-gui-drive.exe, which reads back the final message, the title,
# the bars and their pixels (wine's theme on, as Windows 10 and 11 have it), and checks
# that the main dialog's commands are refused while a status dialog is up. Then Setup:
# Escape ignored, a bad port name and a bad packet length refused; and a start in a folder
# whose config.ini holds no LastDir.
gui=$build/bin/vx20-gui.exe
drive=$build/bin/vx20-gui-drive.exe
if [[ -x $gui && -x $drive ]]; then
    echo "== vx20-gui.exe through its dialogs"
    # A working folder whose name holds letters of many kinds: config.ini is read there.
    gui_work=$work/gui-Grüße-Спутник-衛星
    gui_no_last_dir=$work/gui-без-LastDir-Ω
    mkdir -p "$gui_work" "$gui_no_last_dir"
    printf '[OPTIONS]\r\nPort=%s\r\n' "$com" >"$gui_no_last_dir/config.ini"
    # The theme on: a themed bar would be drawn in the system's green.
    wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager' /v ThemeActive \
        /t REG_SZ /d 1 /f >/dev/null 2>&1 </dev/null || fail "cannot turn the theme on"
    set_name='Ωmega–Grüße 衛星 🛰'
    urt_name='Спутник приёмник'
    for suffix in dat ur1 ur2 ur3 ur4 ur5 urt; do
        echo "not this one: $suffix" >"$gui_work/Omega.$suffix"
    done
    write_config() {
        printf '[OPTIONS]\r\nLastDir=%s\\\r\nPort=%s\r\nPacketLength=2048\r\n' \
            "$(winpath "$gui_work")" "$com" >"$gui_work/config.ini"
    }
    # The packets each partition announces, as inspect tells them: "32,0,16,4,16".
    announced() {
        tr -d '\r' <"$1" | sed -n 's/.*announces \([0-9][0-9]*\) data packets.*/\1/p' |
            paste -sd,
    }
    counts=$(announced "$work/inspect.log")
    [[ $counts =~ ^[0-9]+(,[0-9]+){4}$ ]] || fail "no packet counts from inspect: $counts"
    display=()
    command -v Xvfb >/dev/null && display=("$here/scripts/on-virtual-display.sh")
    drive_gui() {  # drive_gui LOG SCENARIO ARGS...; the program starts in $gui_dir
        local log=$1
        shift
        (cd "$gui_dir" && timeout 150 "${display[@]}" wine explorer /desktop=vx20drive,800x600 \
            "$drive" "$gui" "$(winpath "$gui_dir")" "$@") >"$work/$log.log" 2>&1 </dev/null || true
        tr -d '\r' <"$work/$log.log" | grep -E '^ *FAIL:' | sed 's/^/   /' || true
        tr -d '\r' <"$work/$log.log" | grep -q '^gui drive: passed$' || fail "vx20-gui.exe: $log"
        echo "   $(tr -d '\r' <"$work/$log.log" | grep -cE '^ *ok:') checks held ($log.log)"
    }

    gui_dir=$gui_work
    write_config
    start_box send --image "$work/sent/image.dat"
    drive_gui gui-download download "$(winpath "$gui_work")\\$set_name.dat" "$counts"
    wait_box
    same_set "$work/sent" image "$gui_work" "$set_name" "the set downloaded through the dialogs"
    pass "vx20-gui.exe download as $set_name.dat: byte-exact, its message and bars as they should be"

    write_config
    start_box receive --out "$work/box" --name gui-received
    drive_gui gui-upload upload "$(winpath "$gui_work")\\$set_name.dat" "$counts"
    wait_box
    same_set "$work/sent" image "$work/box" gui-received "the set uploaded through the dialogs"
    pass "vx20-gui.exe upload: byte-exact"

    write_config
    cp "$work/sent/image.urt" "$gui_work/$urt_name.urt"
    start_box receive --out "$work/box" --name gui-stream --urt-count "$urt_packets"
    drive_gui gui-urt upload "$(winpath "$gui_work")\\$urt_name.urt" "$counts"
    wait_box
    cmp -s "$work/sent/image.urt" "$work/box/gui-stream.urt" ||
        fail "the box received another .urt through the dialogs"
    pass "vx20-gui.exe .urt upload: byte-exact"

    for suffix in dat ur1 ur2 ur3 ur4 ur5 urt; do
        [[ $(cat "$gui_work/Omega.$suffix") == "not this one: $suffix" ]] ||
            fail "Omega.$suffix beside $set_name was touched"
    done

    # Started with a file: the file's own name decides between the two uploads.
    mkdir -p "$gui_work/v1.urt"
    cp "$work/sent/image.dat" "$gui_work/v1.urt/Ωmega"
    drive_gui gui-opens-set opens "$(winpath "$gui_work")\\v1.urt\\Ωmega"
    drive_gui gui-opens-urt opens "$(winpath "$gui_work")\\$urt_name.urt"
    pass "vx20-gui.exe FILE: the file's own name decides the upload, not a folder's"

    write_config
    drive_gui gui-setup setup COM11
    pass "vx20-gui.exe Setup: ignores Escape, refuses what it cannot use, stores what it can"

    gui_dir=$gui_no_last_dir
    drive_gui gui-nolastdir nolastdir
    pass "vx20-gui.exe with a config.ini without LastDir: the error naming it, no main dialog"

    # A new user's first start: started in an empty folder with no settings of vx20 in the
    # profile, it opens its main dialog and makes %APPDATA%\vx20\config.ini, which About
    # names and Setup writes; a read-only one is named by Setup, which stays open.
    gui_dir=$work/gui-first
    rm -rf "$gui_dir"
    mkdir -p "$gui_dir"
    drive_gui gui-first-start first-start
    pass "vx20-gui.exe first start: main dialog, settings made in the profile, Setup writes there"
fi

echo "windows-e2e: OK"
