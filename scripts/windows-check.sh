#!/usr/bin/env bash
# Cross-builds vx20 for 64-bit Windows with mingw-w64, with its installer, runs the
# portable tests under wine through CTest (the installer's test among them), then vx20.exe
# end to end over a COM port (scripts/windows-e2e.sh) when the Linux build's box emulator
# is given.
# Usage: scripts/windows-check.sh [BUILD_DIR [HOST_BIN_DIR]]   (default: build-win)
# Everything lives in BUILD_DIR: the sysroot (GoogleTest, CLI11), the build, and a wine
# prefix of its own, whose server runs only while this script does.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-win}
host_bin=${2:-}
mkdir -p "$build"
build=$(cd "$build" && pwd)
sysroot=$build/sysroot

export WINEPREFIX=$build/wine
export WINEARCH=win64
export WINEDEBUG=-all
# File names on the Linux side are UTF-8; wine reads them (and arguments) so.
export LC_ALL=C.UTF-8

# Runtime DLLs of Windows itself; anything else (libstdc++-6.dll, libwinpthread-1.dll...)
# would have to be shipped beside the program.
system_dlls='^(kernel32|msvcrt|advapi32|user32|gdi32|shell32|ole32|comctl32|comdlg32|uxtheme|ws2_32|setupapi)\.dll$'

step() { printf '== %s\n' "$*"; }
elapsed() { printf '   %s: %d s\n' "$1" "$2"; }

stop_wine() {
    wineserver -k >/dev/null 2>&1 </dev/null || true
}

start=$SECONDS
step "sysroot"
"$here/scripts/windows-sysroot.sh" "$sysroot"
elapsed sysroot $((SECONDS - start))

# The server and the prefix come up before anything runs under wine (test discovery at
# build time, then CTest), detached from this script's output: a server started by the
# first test would inherit CTest's pipe and hold every later test up, or hang the run.
start=$SECONDS
step "wine prefix"
trap stop_wine EXIT
wineserver -p >/dev/null 2>&1 </dev/null || true  # one may be up already
wine wineboot >/dev/null 2>&1 </dev/null
elapsed "wine prefix" $((SECONDS - start))

start=$SECONDS
step "configure and build"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CCACHE_BASEDIR=$here cmake -S "$here" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
    -DVX20_WINDOWS_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX20_WERROR=ON \
    "${launcher[@]}" >/dev/null
CCACHE_BASEDIR=$here cmake --build "$build"
elapsed build $((SECONDS - start))

for program in vx20.exe vx20-gui.exe; do
    step "$program needs only system DLLs"
    imports=$(x86_64-w64-mingw32-objdump -p "$build/bin/$program" | sed -n 's/^\s*DLL Name: //p')
    printf '   %s\n' $imports
    foreign=$(printf '%s\n' $imports | grep -viE "$system_dlls" || true)
    if [ -n "$foreign" ]; then
        echo "$program needs DLLs that Windows does not have: $foreign" >&2
        exit 1
    fi
done

step "paths and shown texts reach Windows through the wide calls only"
"$here/scripts/windows-imports.sh" "$here" "$build/bin/vx20.exe" "$build/bin/vx20-gui.exe"

step "installer"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
setup=$build/vx20-$version-setup.exe
[ -s "$setup" ] || { echo "no installer $setup" >&2; exit 1; }
printf '   %s (%d KB)\n' "$setup" $(($(stat -c %s "$setup") / 1024))

start=$SECONDS
step "tests under wine"
ctest --test-dir "$build" --output-on-failure --timeout 300 -j 2
elapsed tests $((SECONDS - start))

if [ -n "$host_bin" ]; then
    start=$SECONDS
    step "vx20.exe end to end over a COM port"
    "$here/scripts/windows-e2e.sh" "$build" "$host_bin"
    elapsed "end to end" $((SECONDS - start))
fi
