#!/usr/bin/env bash
# Builds the Windows release on this Debian machine: Qt for MinGW-w64 from Debian's qt6-base source
# (once; it stays in ~/.cache/qenads), then the window, the command line and their tests against it,
# then a zip that runs where it is unpacked and an installer, both in build-windows/:
#   qenads-VERSION-windows-x64.zip, qenads-VERSION-windows-x64.exe
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${WINDOWS_RELEASE_PACKAGES[@]}"
source scripts/windows-qt.sh

have_qt_for_windows || build_qt_for_windows

configure_windows_build
cmake --build build-windows
(cd build-windows && cpack -G ZIP && cpack -G NSIS)
for package in build-windows/qenads-*-windows-x64.{zip,exe}; do
    echo "Made $package ($(du -h "$package" | cut -f1))"
done
