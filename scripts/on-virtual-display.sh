#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and ends the display with it.
# Xvfb picks a free display number itself (-displayfd): tests started side by side (ctest
# -j, several checkouts on one machine) cannot take the same number, as `xvfb-run -a`
# can when two of them look for a free one at the same moment ("could not connect to
# display :99").
# Usage: scripts/on-virtual-display.sh COMMAND [ARG...]; exits with the command's status.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: on-virtual-display.sh COMMAND [ARG...]" >&2; exit 2; }

dir=$(mktemp -d)
xvfb=""
command_pid=""
# shellcheck disable=SC2317  # called through the EXIT trap
cleanup() {
    for pid in $command_pid $xvfb; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mkfifo "$dir/number"
# -noreset: by default the server starts over when its last client leaves, and a program
# that connects in that moment is turned away ("could not connect to display").
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/number" 2>"$dir/xvfb.log" &
xvfb=$!
# Xvfb writes the number once it accepts connections; a deadline, not a poll.
if ! read -r -t 30 number <"$dir/number" || [ -z "$number" ]; then
    echo "on-virtual-display: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
# The command runs in the background and is waited for, so that a time-out's TERM reaches
# this script at once and ends the command and the display together.
DISPLAY=":$number" "$@" <&0 &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=""
exit "$status"
