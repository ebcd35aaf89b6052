#!/usr/bin/env bash
# The manual pages render without a warning, and each names every option that its
# program's --help lists (for each command), so that a new option cannot go unmentioned.
set -uo pipefail
bin=$1
man_dir=$2

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Options of `program args... --help`, one per line.
options_of() {
    "$@" --help 2>&1 | grep -oE -- '--[a-z][a-z-]*' | sort -u
}

check_page() {
    local program=$1
    shift
    local page=$man_dir/$program.1 text command option
    if ! [[ -f $page ]]; then
        fail "$page is missing"
        return
    fi
    local warnings
    warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>&1)
    [[ -z $warnings ]] || fail "$page: groff says: $warnings"
    text=$(sed 's/\\-/-/g' "$page")
    for command in "" "$@"; do
        # shellcheck disable=SC2086
        for option in $(options_of "$bin/$program" $command); do
            grep -q -- "$option\b" <<<"$text" ||
                fail "$program ${command:+$command }$option is not in $page"
        done
    done
    "$bin/$program" --version | grep -qx "$program [0-9.]*" ||
        fail "$program --version does not print its name and version"
}

check_page vx20 download upload inspect ports
check_page vx20-box send receive generate
if [[ -x $bin/vx20-gui ]]; then
    check_page vx20-gui
    # Answered before Qt starts: no display is needed.
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$bin/vx20-gui" --help | grep -q "Usage: vx20-gui" ||
        fail "vx20-gui --help does not answer without a display"
fi

[[ $failures -eq 0 ]] && echo "manual pages: all checks passed"
exit $((failures > 0))
