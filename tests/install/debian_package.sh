#!/usr/bin/env bash
# Makes the Debian package with cpack, as a user would in the build folder, and checks it: its
# name, version, the dependencies that dpkg-shlibdeps found and the ones it recommends; that it holds exactly what the
# install rules put below /usr; and that dpkg installs it into a throw-away root, where its
# command line runs, and purges it from there without leaving a file behind.
#   debian_package.sh CMAKE CPACK BUILD_DIR
set -uo pipefail
cmake=$1 cpack=$2 build=$3

for tool in dpkg dpkg-deb dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing (Debian packages dpkg and dpkg-dev)"
        exit 77
    fi
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! (cd "$build" && "$cpack" -G DEB -B "$tmp/out") >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"
    echo "FAIL: cpack -G DEB failed"
    exit 1
fi
debs=("$tmp"/out/qenads_1.1.*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "FAIL: cpack made no single package qenads_1.1.*.deb:"
    ls "$tmp/out"
    exit 1
fi
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = qenads ] || fail "the package is not named qenads"
[[ $(dpkg-deb -f "$deb" Version) == 1.1.* ]] || fail "version $(dpkg-deb -f "$deb" Version) is not 1.1.x"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong architecture"
depends=$(dpkg-deb -f "$deb" Depends)
depended_on=$(sed -E 's/ \([^)]*\)//g; s/, /\n/g' <<<"$depends")
# GIO starts the programs the window opens files and web addresses with (gio-launch-desktop
# comes with libglib2.0-0); the MIME database gives a file's type by its name.
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libglib2.0-0; do
    grep -qxF "$library" <<<"$depended_on" || fail "Depends lacks $library: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -qE '(^|, )shared-mime-info($|,| )' <<<"$recommends" || fail "Recommends lacks shared-mime-info: $recommends"

# The package holds what the install rules put below /usr, file for file.
DESTDIR=$tmp/installed "$cmake" --install "$build" --prefix /usr >/dev/null || fail "cmake --install failed"
(cd "$tmp/installed" && find . ! -type d | sort) >"$tmp/installed.list"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort >"$tmp/package.list"
diff "$tmp/installed.list" "$tmp/package.list" ||
    fail "the package's files (>) differ from those the install rules put below /usr (<)"

# A throw-away root has no libraries, hence --force-depends; its programs run on this machine's.
root=$tmp/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
dpkg_in_root() { dpkg --root="$root" --force-not-root --log=/dev/null "$@" >>"$tmp/dpkg.log" 2>&1; }
if dpkg_in_root --force-depends -i "$deb"; then
    "$root/usr/bin/qenads-cli" --help >/dev/null || fail "the installed qenads-cli --help fails"
    [ -x "$root/usr/bin/qenADS" ] || fail "qenADS is not installed as a program"
    dpkg_in_root -P qenads || fail "dpkg -P qenads failed: $(cat "$tmp/dpkg.log")"
    left=$(cd "$root" && find . -mindepth 1 ! -path './var' ! -path './var/lib' ! -path './var/lib/dpkg*')
    [ -z "$left" ] || fail "purging the package left behind: $left"
else
    fail "dpkg -i into a throw-away root failed: $(cat "$tmp/dpkg.log")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "ok: $(basename "$deb") depends on $depends"
