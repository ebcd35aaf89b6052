#!/usr/bin/env bash
# Installs the Debian packages that building and testing vx20 needs.
# Idempotent and quiet: prints nothing and touches nothing when all are present.
set -euo pipefail

packages=(
    cmake ninja-build g++ make pkg-config
    qt6-base-dev
    libgtest-dev libgmock-dev libcli11-dev
    clang libclang-rt-14-dev
    xvfb xauth xdotool imagemagick fonts-dejavu-core
    libqt6svg6
    python3 dpkg-dev lintian
    # The Windows build: mingw-w64 cross compilers (posix thread model), wine to run the
    # tests, and NSIS for the installer.
    g++-mingw-w64-x86-64-posix wine64 wine fonts-wine nsis
)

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
