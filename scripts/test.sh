#!/usr/bin/env bash
# Builds everything and runs every test: the unit and widget tests, the tests on a real NTFS
# volume (ntfs-3g, where FUSE is available) and a real Samba share, the end-to-end run of the
# window under Xvfb, the installed files and the Debian package, the Windows cross build of the
# scanner and the command line, and each fuzz target for a bounded time (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" libgtest-dev libgmock-dev attr ntfs-3g fuse3 \
    xvfb xdotool x11-apps x11-utils imagemagick g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 \
    desktop-file-utils appstream man-db bash-completion zsh dpkg-dev file samba smbclient \
    python3 curl wget

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build

# The scanner, the tools and the command line must build for Windows too.
cmake -S . -B build-mingw -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DQEN_WITH_GUI=OFF -DQEN_WITH_TESTS=OFF
cmake --build build-mingw

QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure --timeout 600

./scripts/fuzz.sh
