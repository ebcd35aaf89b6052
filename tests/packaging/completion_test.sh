#!/usr/bin/env bash
# Drives vx20's bash completion as bash would (COMP_WORDS/COMP_CWORD) and checks what
# it offers: commands, each command's options, ports, partition lists and image files.
set -uo pipefail
completion=$1
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir images
touch box.dat box.ur1 stream.urt notes.txt images/inner.dat

failures=0
# expect "command line with | at the cursor" "words that must be offered" ["words that must not"]
expect() {
    local line=$1 wanted=$2 unwanted=${3:-}
    local before=${line%%|*}
    read -ra COMP_WORDS <<<"$before"
    [[ $before == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _vx20
    local offered=" ${COMPREPLY[*]} " word
    for word in $wanted; do
        if [[ $offered != *" $word "* ]]; then
            echo "FAIL: '$line' does not offer $word; offered:$offered"
            failures=$((failures + 1))
        fi
    done
    for word in $unwanted; do
        if [[ $offered == *" $word "* ]]; then
            echo "FAIL: '$line' offers $word; offered:$offered"
            failures=$((failures + 1))
        fi
    done
}

expect "vx20 |" "download upload inspect ports --help --version"
expect "vx20 up|" "upload" "download"
expect "vx20 download --|" "--port --baud --packet-length --trace --help" "--only"
expect "vx20 upload --|" "--only --port --baud --trace" "--packet-length"
expect "vx20 inspect --|" "--help" "--port"
expect "vx20 ports --|" "--all --help" "--port"
expect "vx20 upload box.dat --port |" "COM1 COM12" "COM13 box.dat"
expect "vx20 download x.dat --port COM1|" "COM1 COM10 COM11 COM12" "COM2"
expect "vx20 upload box.dat --only |" "flash channel resource eeprom app"
expect "vx20 upload box.dat --only flash,re|" "flash,resource" "resource"
expect "vx20 upload |" "box.dat stream.urt images" "box.ur1 notes.txt"
expect "vx20 inspect |" "box.dat stream.urt" "notes.txt"
expect "vx20 download |" "box.dat images" "stream.urt notes.txt"
expect "vx20 upload images/|" "images/inner.dat"
expect "vx20 --port COM3 upload --o|" "--only"

if [[ -e /dev/ttyS0 ]]; then
    expect "vx20 download x.dat --port /dev/ttyS|" "/dev/ttyS0"
fi

[[ $failures -eq 0 ]] && echo "completion: all cases passed"
exit $((failures > 0))
