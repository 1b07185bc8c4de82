#!/usr/bin/env bash
# Builds everything and runs every test: the sources' format, the unit and widget tests, the
# tests on a real NTFS volume (ntfs-3g, where FUSE is available) and a real Samba share, the
# end-to-end run of the window under Xvfb, the installed files and the Debian package, the scan's
# tests under the thread sanitizer, the NTFS reader's under AddressSanitizer, each fuzz target for
# a bounded time (scripts/fuzz.sh), and the Windows cross build of the scanner and the command
# line with its tests run under Wine. At the end it lists every skipped test with its reason;
# with CI set, a skip for want of a package installed here fails it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
# What the tests need; a test that skips for want of one of these fails the run in CI. The Sleuth
# Kit checks the direct NTFS reader; fdisk's sfdisk makes partition tables for it.
TEST_PACKAGES=("${BUILD_PACKAGES[@]}" libgtest-dev libgmock-dev attr ntfs-3g fuse3 libfuse3-dev sleuthkit fdisk
    xvfb xdotool xclip x11-apps x11-utils imagemagick "${WINDOWS_PACKAGES[@]}"
    desktop-file-utils appstream man-db bash-completion zsh dpkg dpkg-dev lintian file samba samba-vfs-modules
    smbclient dbus-daemon shared-mime-info libglib2.0-bin xdg-utils python3 curl wget clang-format)
ensure_packages "${TEST_PACKAGES[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build

# The scanner, the tools, the command line and their tests, built for Windows.
cmake -S . -B build-mingw -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DQEN_WITH_GUI=OFF
cmake --build build-mingw

status=0
# Every tracked C++ source as .clang-format says (Debian's clang-format, installed above).
./scripts/check-format.sh || status=1
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure --timeout 600 || status=1

# The scan's worker threads and the job runner under the thread sanitizer: the engine, platform and
# command-line tests once more, in a build of their own. Any report ends the test with an error.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEN_WITH_GUI=OFF -DQEN_SANITIZE=thread
cmake --build build-tsan --target platform_tests engine_tests job_tests cliUnits_test cliRun_test
for t in platform/platform_tests engine/engine_tests engine/job_tests cli/cliUnits_test cli/cliRun_test; do
    TSAN_OPTIONS=halt_on_error=1 "build-tsan/tests/$t" || status=1
done

# The direct NTFS reader under AddressSanitizer: it parses volumes nobody checked, damaged ones
# among its tests. Only its own test program, in a build of its own, bounded in time.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEN_WITH_GUI=OFF -DQEN_SANITIZE=address
cmake --build build-asan --target ntfs_direct_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 timeout 900 build-asan/tests/platform/ntfs_direct_tests || status=1

./scripts/fuzz.sh || status=1

# How the Wine run went: how many tests ran, and why the skipped ones could not.
summarise_wine_tests() {
    local log=build-mingw/Testing/Temporary/LastTest.log total passed skipped
    total=$(grep -cE '^[0-9]+/[0-9]+ Test: ' "$log" || true)
    passed=$(grep -c '^Test Passed\.' "$log" || true)
    skipped=$(grep -c '^Skip regular expression found' "$log" || true)
    echo "Windows tests under Wine: $total in all, $passed passed, $skipped skipped," \
        "$((total - passed - skipped)) failed"
    grep -A1 -E ': Skipped$' "$log" | grep -vE ': Skipped$|^--$' | sort | uniq -c |
        sed -E 's/^ *([0-9]+) /  skipped \1: /' || true
}

# The Windows tests under Wine, headless, in a prefix of their own that goes afterwards.
wine_home=$(mktemp -d)
export WINEPREFIX="$wine_home/prefix"
end_wine() {
    WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true
    rm -rf "$wine_home"
}
trap end_wine EXIT
if [ ! -x build-mingw/wine-run ]; then
    echo "Windows tests skipped: Wine is not installed"
elif ! timeout 900 build-mingw/wine-run; then
    echo "Windows tests skipped: Wine cannot make its prefix on this machine"
else
    ctest --test-dir build-mingw --output-on-failure --timeout 300 || status=1
    summarise_wine_tests
fi

# The window for Windows against the cached Qt for MinGW (scripts/build-windows.sh builds that
# cache once; it takes too long for a test run): its Qt tests under Wine, then the release
# installed into a Wine prefix and used as a user would.
source scripts/windows-qt.sh
if ! have_qt_for_windows; then
    echo "Windows window skipped: no Qt for MinGW in $QT_WIN_PREFIX; scripts/build-windows.sh builds it once"
elif [ -x build-mingw/wine-run ]; then
    ensure_packages "${WINDOWS_RELEASE_PACKAGES[@]}"
    configure_windows_build
    cmake --build build-windows
    ctest --test-dir build-windows --output-on-failure --timeout 300 || status=1
    (cd build-windows && cpack -G NSIS) || status=1
    tests/windows/installed_program.sh build-windows/qenads-*-windows-x64.exe || [ $? -eq 77 ] || status=1
fi

# Every test of the Linux run that skipped, and why.
scripts/skip-report.sh build/Testing/Temporary/LastTest.log "${TEST_PACKAGES[@]}" || status=1
exit $status
