#!/usr/bin/env bash
# vx20.exe end to end under wine: a COM port of the build's own wine prefix reaches a
# pseudo-terminal on which the Linux box emulator plays the box. Checks, through that
# port: a download and an upload byte-exact both ways, inspect, a .urt upload, a box cut
# off mid-transfer, Ctrl-C during a transfer, and a paced download whose line time is
# within 2 % of the Linux build's on the same image. With vx20-gui.exe built, the same
# through the desktop program's dialogs: a download, an image-set and a .urt upload, Setup,
# and a new user's first start.
# Usage: scripts/windows-e2e.sh WINDOWS_BUILD_DIR HOST_BIN_DIR
# What wine cannot show: a second open of a COM port succeeds under wine (Windows refuses
# it), so exclusive use is left to the unit test of the arguments given to CreateFile.
set -euo pipefail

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

# vx20-gui.exe through its dialogs: a download, an image-set upload and a .urt upload,
# with clicks sent as messages by vx20-gui-drive.exe, which reads back the final message,
# the title and the bars. Then Setup: a bad port name and a bad packet length refused.
gui=$build/bin/vx20-gui.exe
drive=$build/bin/vx20-gui-drive.exe
if [[ -x $gui && -x $drive ]]; then
    echo "== vx20-gui.exe through its dialogs"
    gui_work=$work/gui
    mkdir -p "$gui_work"
    winpath() { echo "Z:${1//\//\\}"; }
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
    command -v xvfb-run >/dev/null && display=(xvfb-run -a)
    drive_gui() {  # drive_gui LOG SCENARIO ARGS...: in $gui_work, or in $drive_work when set
        local log=$1 folder=${drive_work:-$gui_work}
        shift
        (cd "$folder" && timeout 150 "${display[@]}" wine explorer /desktop=vx20drive,800x600 \
            "$drive" "$gui" "$(winpath "$folder")" "$@") >"$work/$log.log" 2>&1 </dev/null || true
        tr -d '\r' <"$work/$log.log" | grep -E '^ *FAIL:' | sed 's/^/   /' || true
        tr -d '\r' <"$work/$log.log" | grep -q '^gui drive: passed$' || fail "vx20-gui.exe: $log"
        echo "   $(tr -d '\r' <"$work/$log.log" | grep -cE '^ *ok:') checks held ($log.log)"
    }

    write_config
    start_box send --image "$work/sent/image.dat"
    drive_gui gui-download download "$(winpath "$gui_work")\\got.dat" "$counts"
    wait_box
    same_set "$work/sent" image "$gui_work" got "the set downloaded through the dialogs"
    pass "vx20-gui.exe download: byte-exact, its message and bars as they should be"

    write_config
    start_box receive --out "$work/box" --name gui-received
    drive_gui gui-upload upload "$(winpath "$gui_work")\\got.dat" "$counts"
    wait_box
    same_set "$work/sent" image "$work/box" gui-received "the set uploaded through the dialogs"
    pass "vx20-gui.exe upload: byte-exact"

    write_config
    cp "$work/sent/image.urt" "$gui_work/stream.urt"
    start_box receive --out "$work/box" --name gui-stream --urt-count "$urt_packets"
    drive_gui gui-urt upload "$(winpath "$gui_work")\\stream.urt" "$counts"
    wait_box
    cmp -s "$work/sent/image.urt" "$work/box/gui-stream.urt" ||
        fail "the box received another .urt through the dialogs"
    pass "vx20-gui.exe .urt upload: byte-exact"

    write_config
    drive_gui gui-setup setup COM11
    pass "vx20-gui.exe Setup: refuses what it cannot use, stores what it can"

    # A new user's first start: started in an empty folder with no settings of vx20 in the
    # profile, it opens its main dialog and makes %APPDATA%\vx20\config.ini, which About
    # names and Setup writes; a read-only one is named by Setup, which stays open.
    drive_work=$work/gui-first
    rm -rf "$drive_work"
    mkdir -p "$drive_work"
    drive_gui gui-first-start first-start
    drive_work=
    pass "vx20-gui.exe first start: main dialog, settings made in the profile, Setup writes there"
fi

echo "windows-e2e: OK"
