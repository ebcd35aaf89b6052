#!/usr/bin/env bash
# Builds the libraries the Windows build needs into a sysroot of its own:
#   GoogleTest, cross-built from Debian's sources (/usr/src/googletest);
#   CLI11, header-only: its headers and CMake package files copied as they are.
# Usage: scripts/windows-sysroot.sh SYSROOT
# Does nothing when the sysroot is already complete.
set -euo pipefail

sysroot=${1:?usage: windows-sysroot.sh SYSROOT}
here=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$here/cmake/mingw-w64-x86_64.cmake
mkdir -p "$sysroot"
sysroot=$(cd "$sysroot" && pwd)

if [ ! -f "$sysroot/lib/cmake/GTest/GTestConfig.cmake" ]; then
    work=$sysroot/.build-googletest
    cmake -S /usr/src/googletest -B "$work" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVX20_WINDOWS_SYSROOT="$sysroot" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sysroot" \
        -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF >/dev/null
    cmake --build "$work" >/dev/null
    cmake --install "$work" >/dev/null
    rm -rf "$work"
fi

if [ ! -f "$sysroot/share/cmake/CLI11/CLI11Config.cmake" ]; then
    mkdir -p "$sysroot/include" "$sysroot/share/cmake"
    cp -r /usr/include/CLI "$sysroot/include/"
    cp -r /usr/share/cmake/CLI11 "$sysroot/share/cmake/"
fi
