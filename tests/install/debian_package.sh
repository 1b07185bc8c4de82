#!/usr/bin/env bash
# Makes the Debian package with cpack, as a user would in the build folder, and checks it: its
# name, version, the dependencies that dpkg-shlibdeps found (one for every library the programs
# load) and the ones it recommends; that it holds exactly what the install rules put below /usr;
# that dpkg installs it into a throw-away root, where its command line runs, and purges it from
# there without leaving a file behind; and that lintian finds no error in it (its warnings are
# shown).
#   debian_package.sh CMAKE CPACK BUILD_DIR
set -uo pipefail
cmake=$1 cpack=$2 build=$3

for tool in dpkg dpkg-deb dpkg-shlibdeps objdump; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing (Debian packages dpkg, dpkg-dev and binutils)"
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
# Beyond those, every library that the programs load comes from a package Depends names, so that a
# library linked later shows up there too.
dpkg-deb -x "$deb" "$tmp/unpacked"
for program in "$tmp"/unpacked/usr/bin/*; do
    objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }'
done | sort -u >"$tmp/needed"
[ -s "$tmp/needed" ] || fail "objdump finds no libraries that the programs load"
while read -r library; do
    # "libc6:amd64, libc6-i386: /lib/x86_64-linux-gnu/libc.so.6", a line per path.
    owners=$(dpkg -S "*/$library" 2>/dev/null | sed -E 's/: .*//; s/, /\n/g' | sed 's/:.*//' | sort -u)
    [ -n "$owners" ] || { fail "no Debian package holds $library"; continue; }
    grep -qxFf <(echo "$owners") <<<"$depended_on" ||
        fail "the programs load $library, but Depends names none of its packages ($(echo $owners)): $depends"
done <"$tmp/needed"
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

# Debian's own checks: an error fails, the rest is shown. Lintian comes last, and only it is
# skipped where it is missing.
if command -v lintian >/dev/null; then
    if ! lintian --fail-on error "$deb" >"$tmp/lintian.log" 2>&1; then
        fail "lintian reports errors:"
    fi
    grep -v 'running with root privileges' "$tmp/lintian.log"
else
    lintian_missing=1
fi

[ "$failures" -eq 0 ] || exit 1
if [ -n "${lintian_missing:-}" ]; then
    echo "SKIP: the package is sound, but lintian is missing (Debian package lintian)"
    exit 77
fi
echo "ok: $(basename "$deb") depends on $depends"
