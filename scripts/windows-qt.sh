# Sourced by build-windows.sh and test.sh: Qt for Windows (MinGW-w64), cross-built from Debian's own
# qt6-base source package into a cache folder outside the checkout, once per Qt version and set of
# options. Only what the window and its Qt tests need is built: Core, Gui, Widgets, Test, the
# "windows" platform plugin, with Qt's bundled third-party libraries and the host's Qt tools.

QT_WIN_VERSION=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null | sed -E 's/^[0-9]+://; s/[+~-].*//')
QT_WIN_OPTIONS=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DQEN_MINGW_SHARED_RUNTIME=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF
    -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_vulkan=OFF -DFEATURE_zstd=OFF
    -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
    # Debian's source leaves out the Wacom tablet header the plugin would need for tablet events.
    -DFEATURE_tabletevent=OFF
    # The platform plugin of this Qt does not build without OpenGL; it is loaded at run time.
    -DFEATURE_opengl=ON
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF
)
QT_WIN_KEY=$(printf '%s\n' "$QT_WIN_VERSION" "${QT_WIN_OPTIONS[@]}" | sha256sum | cut -c1-12)
QT_WIN_PREFIX="${XDG_CACHE_HOME:-$HOME/.cache}/qenads/qt-$QT_WIN_VERSION-mingw-$QT_WIN_KEY"

# True when a complete build of this Qt is in the cache.
have_qt_for_windows() {
    [ -f "$QT_WIN_PREFIX/.complete" ]
}

# Configures build-windows: the window, the command line and their tests against the cached Qt,
# every module sharing the MinGW C++ runtime DLLs.
configure_windows_build() {
    cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$QT_WIN_PREFIX/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DQEN_MINGW_SHARED_RUNTIME=ON "$@"
}

# Gets Debian's source of the host's qt6-base and builds it into $QT_WIN_PREFIX.
build_qt_for_windows() {
    local repo work source started
    repo=$(pwd)
    work=$(mktemp -d "${QT_WIN_PREFIX%/*}/build.XXXXXX" 2>/dev/null ||
        { mkdir -p "${QT_WIN_PREFIX%/*}" && mktemp -d "${QT_WIN_PREFIX%/*}/build.XXXXXX"; })
    started=$(date +%s)
    add_debian_source_entry
    (cd "$work" && apt-get source -q --only-source "qt6-base=$(dpkg-query -W -f='${Version}' qt6-base-dev)") ||
        { echo "Could not get Debian's qt6-base source package" >&2; return 1; }
    source=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'qt6-base-*' | head -1)
    echo "Building Qt $QT_WIN_VERSION for Windows into $QT_WIN_PREFIX (about 40 minutes on 2 cores)"
    cmake -S "$source" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_INSTALL_PREFIX="$QT_WIN_PREFIX" "${QT_WIN_OPTIONS[@]}" &&
        cmake --build "$work/build" --parallel "$(nproc)" &&
        cmake --install "$work/build" ||
        { echo "Building Qt for Windows failed; the build folder stays in $work" >&2; return 1; }
    # Where the bundled Qt's source comes from, for its licence (LGPL) in the release.
    mkdir -p "$QT_WIN_PREFIX/licenses"
    cp "$source"/LICENSES/* "$QT_WIN_PREFIX/licenses/" 2>/dev/null || true
    cp "$source"/debian/copyright "$QT_WIN_PREFIX/licenses/debian-copyright"
    printf 'Qt %s, built from the Debian source package qt6-base %s\n(https://sources.debian.org/src/qt6-base/%s/)\n' \
        "$QT_WIN_VERSION" "$(dpkg-query -W -f='${Version}' qt6-base-dev)" \
        "$(dpkg-query -W -f='${Version}' qt6-base-dev)" >"$QT_WIN_PREFIX/licenses/SOURCE"
    echo "Qt for Windows built in $(( ($(date +%s) - started) / 60 )) minutes" | tee "$QT_WIN_PREFIX/.complete"
    rm -rf "$work"
}

# apt-get source needs a deb-src entry for Debian's own archive, with the suites of the deb entries.
add_debian_source_entry() {
    local list=/etc/apt/sources.list.d/qenads-debian-src.sources suites sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    if apt-get source --print-uris -q qt6-base >/dev/null 2>&1; then
        return 0
    fi
    suites=$(debian_archive_suites /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
        /etc/apt/sources.list.d/*.sources)
    [ -n "$suites" ] || suites=$(. /etc/os-release && echo "$VERSION_CODENAME")
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$suites" | "${sudo[@]}" tee "$list" >/dev/null
    "${sudo[@]}" apt-get update -q
}

# The suites of the binary entries for Debian's main archive (not security, not other archives), in
# both the one-line and the deb822 format.
debian_archive_suites() {
    awk '
        function flush() { if (deb && uri ~ /debian\.org\/debian\/?$/) print suites; deb = 0; uri = ""; suites = "" }
        FNR == 1 { flush() }
        /^deb[ \t]/ && $2 ~ /debian\.org\/debian\/?$/ { print $3; next }
        /^[ \t]*$/ { flush(); next }
        /^Types:/ { deb = ($0 ~ /[ \t]deb([ \t]|$)/) }
        /^URIs:/ { uri = $2 }
        /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
        END { flush() }
    ' $(for f in "$@"; do [ -f "$f" ] && echo "$f"; done) | tr ' ' '\n' | grep -v '^$' | sort -u | tr '\n' ' '
}
