#!/usr/bin/env bash
# Builds the Debian package from the build tree, lists and unpacks it, runs the unpacked
# programs, and has lintian check it. Exit status 77 (skipped) when the Debian tools are
# not on this machine.
set -euo pipefail
build=$1

for tool in dpkg-deb lintian dpkg-shlibdeps cpack; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
        exit 77
    fi
done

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
