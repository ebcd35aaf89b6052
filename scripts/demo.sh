#!/usr/bin/env bash
# The main job, end to end, without a receiver: the box emulator hands out a generated
# image, vx20 downloads it into an image set, then the emulator takes an upload of that
# downloaded set. The demo checks that the PC stored and the box received exactly what
# the box sent, prints the timings, and leaves nothing running.
#
#   scripts/demo.sh [BUILD_DIR]      (make demo runs it after building)
set -euo pipefail

build_dir=${1:-build}
bin=$(cd "$build_dir/bin" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vx20-demo.XXXXXX")
box_pid=""
readonly step_limit=25  # seconds any one step may take

stop_box() {
    if [[ -n $box_pid ]]; then
        kill "$box_pid" 2>/dev/null || true
        wait "$box_pid" 2>/dev/null || true
        box_pid=""
    fi
}
cleanup() {
    stop_box
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

now_ms() { date +%s%3N; }

fail() {
    echo "demo: FAILED: $*" >&2
    for log in "$work"/*.log; do
        [[ -f $log ]] && { echo "--- $(basename "$log")" >&2; cat "$log" >&2; }
    done
    exit 1
}

# Starts the emulator in the background on a new pseudo-terminal named $work/port.
start_box() {
    rm -f "$work/port"
    "$bin/vx20-box" "$@" --link "$work/port" >"$work/box-$1.log" 2>&1 &
    box_pid=$!
    for _ in $(seq 100); do
        [[ -e $work/port ]] && return 0
        kill -0 "$box_pid" 2>/dev/null || fail "vx20-box $1 ended at once"
        sleep 0.05
    done
    fail "vx20-box $1 did not set up its port"
}

# Waits for the emulator to finish its one transfer.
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

run_vx20() {
    local log=$1
    shift
    (cd "$work" && timeout "$step_limit" "$bin/vx20" "$@") >"$work/$log.log" 2>&1 ||
        fail "vx20 $* ended with status $?"
}

mkdir -p "$work/pc" "$work/box"
# A settings file of the demo's own, with every key at its default: vx20 takes it rather
# than the user's own, whose packet length or speed may have been changed.
printf '[OPTIONS]\n' >"$work/config.ini"
echo "demo: working in $work"

# 0. The image the box will send.
"$bin/vx20-box" generate --out "$work/sent" --name image >"$work/generate.log" 2>&1 ||
    fail "vx20-box generate failed"

# 1. Box to PC.
start_box send --image "$work/sent/image.dat"
t0=$(now_ms)
run_vx20 download download pc/image.dat --port "$work/port"
t1=$(now_ms)
wait_box
echo "demo: download finished in $((t1 - t0)) ms"
sed 's/^/  | /' "$work/download.log" | tail -n 8

# 2. The set on disk is sound.
run_vx20 inspect inspect pc/image.dat
tail -n 1 "$work/inspect.log" | sed 's/^/  | /'

# 3. PC to box.
start_box receive --out "$work/box" --name received
t2=$(now_ms)
run_vx20 upload upload pc/image.dat --port "$work/port"
t3=$(now_ms)
wait_box
echo "demo: upload finished in $((t3 - t2)) ms"
sed 's/^/  | /' "$work/upload.log" | tail -n 4

# 4. The PC stored, and the box received back, exactly what the box sent.
total=0
for n in 1 2 3 4 5; do
    sent=$work/sent/image.ur$n
    [[ -f $work/box/received.ur$n ]] || fail "the box stored no .ur$n"
    cmp -s "$sent" "$work/pc/image.ur$n" || fail "the downloaded .ur$n differs from what the box sent"
    cmp -s "$sent" "$work/box/received.ur$n" || fail "the box received another .ur$n than it sent"
    total=$((total + $(stat -c %s "$sent")))
done

echo
echo "demo: summary"
echo "  download (box to PC): $((t1 - t0)) ms"
echo "  upload   (PC to box): $((t3 - t2)) ms"
echo "  five partitions, $total bytes: the box got back exactly what it sent"
echo "demo: OK"
