#!/usr/bin/env bash
# Installs the Debian packages that building and testing vx20 needs.
#
#   scripts/install-deps.sh demo    what the Linux build and `make demo` need
#   scripts/install-deps.sh         everything `make check` needs: the above, the sanitizer
#                                   and fuzz runtimes, the packaging checks, the Windows
#                                   toolchain and wine, and QEMU for the real-driver run
#
# Idempotent and quiet: prints nothing and touches nothing when all are present.
set -euo pipefail

linux_build=(
    cmake ninja-build g++ make pkg-config
    qt6-base-dev libqt6svg6
    libgtest-dev libgmock-dev libcli11-dev
    python3
)
everything_else=(
    # The sanitizer build and libFuzzer.
    clang libclang-rt-14-dev
    # The desktop program's tests and screenshots.
    xvfb xauth xdotool imagemagick fonts-dejavu-core
    # The Debian package and its checks.
    dpkg-dev lintian
    # The Windows build: mingw-w64 cross compilers (posix thread model), wine to run the
    # tests, and NSIS for the installer.
    g++-mingw-w64-x86-64-posix wine64 wine fonts-wine nsis
    # The real serial drivers: a small Linux guest under QEMU (its kernel is fetched into
    # the build tree, never installed).
    qemu-system-x86 busybox-static cpio
)

case "${1:-all}" in
    demo) packages=("${linux_build[@]}") ;;
    all) packages=("${linux_build[@]}" "${everything_else[@]}") ;;
    *)
        echo "usage: $0 [demo|all]" >&2
        exit 2
        ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
