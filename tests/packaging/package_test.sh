#!/usr/bin/env bash
# Builds the Debian package from the build tree, lists and unpacks it, runs the unpacked
# programs, and has lintian check it. Then the desktop program's first start as a new user
# meets it: started the way its menu entry says, in an empty home folder under Xvfb, it
# shows its main dialog (not an error) and makes its settings file there; a .urt file
# handed to the entry (as a file manager does) opens its upload dialog. Exit status 77
# (skipped) when the Debian tools are not on this machine.
set -euo pipefail
build=$1

for tool in dpkg-deb lintian dpkg-shlibdeps cpack; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
        exit 77
    fi
done

# The first start needs a display: the script runs again on one of its own, which ends
# with it.
if [[ -z ${DISPLAY:-} ]] && command -v Xvfb >/dev/null && [[ -z ${VX20_ON_XVFB:-} ]]; then
    VX20_ON_XVFB=1 exec "$(dirname "$0")/../../scripts/on-virtual-display.sh" "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# cpack into a directory of our own: the test leaves the build tree's own package alone.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    exit 1
}
shopt -s nullglob
debs=("$work"/out/vx20_*.deb)
[[ ${#debs[@]} -eq 1 ]] || { echo "FAIL: expected one vx20_*.deb, got: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

dpkg-deb -c "$deb" >"$work/contents"
failures=0
for path in ./usr/bin/vx20 ./usr/bin/vx20-gui ./usr/bin/vx20-box \
    ./usr/share/applications/vx20-gui.desktop \
    ./usr/share/icons/hicolor/scalable/apps/vx20-gui.svg \
    ./usr/share/man/man1/vx20.1.gz ./usr/share/man/man1/vx20-gui.1.gz \
    ./usr/share/man/man1/vx20-box.1.gz \
    ./usr/share/bash-completion/completions/vx20 \
    ./usr/share/doc/vx20/vx20-guide.html ./usr/share/doc/vx20/copyright \
    ./usr/share/mime/packages/vx20.xml \
    ./usr/share/doc/vx20/changelog.Debian.gz; do
    if ! awk '{print $NF}' "$work/contents" | grep -qx -- "$path"; then
        echo "FAIL: the package lacks $path"
        failures=$((failures + 1))
    fi
done

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 libqt6widgets6; do
    [[ $depends == *"$library"* ]] || { echo "FAIL: Depends lacks $library"; failures=$((failures + 1)); }
done

dpkg-deb -x "$deb" "$work/root"
version=$("$work/root/usr/bin/vx20" --version)
echo "unpacked vx20 --version: $version"
[[ $version == "vx20 $(dpkg-deb -f "$deb" Version | sed 's/-[^-]*$//')" ]] ||
    { echo "FAIL: vx20 --version says '$version'"; failures=$((failures + 1)); }
"$work/root/usr/bin/vx20-box" --version >/dev/null || { echo "FAIL: vx20-box --version"; failures=$((failures + 1)); }
env -u DISPLAY "$work/root/usr/bin/vx20-gui" --version >/dev/null ||
    { echo "FAIL: vx20-gui --version"; failures=$((failures + 1)); }

# The copyright file carries the project's licence.
copyright=$work/root/usr/share/doc/vx20/copyright
grep -qx 'License: Expat' "$copyright" && grep -q 'Permission is hereby granted, free of charge' "$copyright" ||
    { echo "FAIL: the copyright file does not carry the MIT (Expat) licence"; failures=$((failures + 1)); }

# The .urt file type: the system's own tool takes the package's definition, and the menu
# entry names that type and passes the file on.
entry=$work/root/usr/share/applications/vx20-gui.desktop
urt_type=application/x-vx20-urt
if command -v update-mime-database >/dev/null; then
    cp -r "$work/root/usr/share/mime" "$work/mime"
    update-mime-database "$work/mime" >/dev/null 2>&1 ||
        { echo "FAIL: update-mime-database refuses the package's file type"; failures=$((failures + 1)); }
    grep -q ":$urt_type:\*\.urt\$" "$work/mime/globs2" ||
        { echo "FAIL: *.urt is not $urt_type after update-mime-database"; failures=$((failures + 1)); }
fi
grep -qx "MimeType=$urt_type;" "$entry" ||
    { echo "FAIL: the menu entry does not name $urt_type"; failures=$((failures + 1)); }
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[[ $exec_line == "vx20-gui %f" ]] ||
    { echo "FAIL: the menu entry starts '$exec_line', not 'vx20-gui %f'"; failures=$((failures + 1)); }

# The first start, as installed: the menu starts the program in the home folder, here an
# empty one with no XDG_CONFIG_HOME; the package's own programs come first on PATH.
first_start() {  # first_start NAME WINDOW_TITLE [FILE]: the entry's command, FILE for %f
    local name=$1 title=$2 file=${3:-} home=$work/$1-home pid window errors
    mkdir -p "$home"
    local command=${exec_line//%f/$file}
    # shellcheck disable=SC2086
    (cd "$home" && exec env -u XDG_CONFIG_HOME HOME="$home" PATH="$work/root/usr/bin:$PATH" \
        QT_QPA_PLATFORM=xcb $command) >"$work/$name.log" 2>&1 &
    pid=$!
    window=""
    for _ in $(seq 100); do
        window=$(xdotool search --all --pid "$pid" --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1) || true
        [[ -n $window ]] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    errors=$(xdotool search --all --pid "$pid" --onlyvisible --name '^Error$' 2>/dev/null || true)
    if [[ -z $window ]]; then
        echo "FAIL: $name: no window \"$title\" (output: $(tr '\n' ' ' <"$work/$name.log"))"
        failures=$((failures + 1))
    elif [[ -n $errors ]]; then
        echo "FAIL: $name: an Error message is shown"
        failures=$((failures + 1))
    else
        echo "$name: \"$title\" shown"
    fi
    [[ -f $home/.config/vx20/config.ini ]] ||
        { echo "FAIL: $name: no settings file made in the user's place"; failures=$((failures + 1)); }
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
if [[ -n ${DISPLAY:-} ]] && command -v xdotool >/dev/null; then
    "$work/root/usr/bin/vx20-box" generate --out "$work/sets" --urt resource >/dev/null
    urt=$(ls "$work"/sets/*.urt | head -n 1)
    first_start menu-entry "VX20 Box Image Uploader/Downloader"
    first_start urt-file "Sending status" "$urt"
else
    echo "first start not tried: no display (run under Xvfb) or no xdotool"
fi

# Errors fail the test; warnings are shown. The package's own overrides file applies.
if ! lintian --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log"
    echo "FAIL: lintian reports errors"
    failures=$((failures + 1))
else
    cat "$work/lintian.log"
fi

[[ $failures -eq 0 ]] && echo "debian package: all checks passed"
exit $((failures > 0))
