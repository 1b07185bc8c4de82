# Sourced by run.sh and test.sh: installs the Debian packages that are missing.
ensure_packages() {
    local missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# What every build needs; ntfs-3g-dev is libntfs-3g, through which NTFS is read directly.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libxcb1-dev libglib2.0-dev fonts-dejavu-core scdoc
    gettext qt6-tools-dev qt6-l10n-tools qt6-translations-l10n ntfs-3g-dev)

# The Windows cross build and its tests under Wine: the -posix MinGW compilers (GoogleTest needs
# std::mutex), GoogleTest's sources, and the 64-bit Wine.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest
                  wine wine64)

# The Windows release (scripts/build-windows.sh): Debian's qt6-base source is unpacked with
# dpkg-source and cross-built; the host's Qt tools (moc, rcc, uic) serve it; NSIS makes the
# installer.
WINDOWS_RELEASE_PACKAGES=(dpkg-dev qt6-base-dev-tools nsis)
