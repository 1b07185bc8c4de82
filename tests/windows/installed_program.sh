#!/usr/bin/env bash
# The Windows release as a user meets it, under Wine on a private X server: the installer runs
# silently, the installed window opens with its title, a second start ends at once and leaves the
# first window, closing writes the settings file under %APPDATA%, and the uninstaller takes the
# program away. Screenshots land beside the installer.
#   tests/windows/installed_program.sh <installer.exe>
# Exit code 77: the machine cannot provide what the test needs (it says why).
set -u
installer=$(realpath "$1")
shots=$(dirname "$installer")
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
for tool in Xvfb xdotool import wine wineserver; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done

# NSIS makes a 32-bit installer: it needs the 32-bit Wine (Debian's wine32, architecture i386).
[ -x /usr/lib/wine/wine ] || skip "the 32-bit Wine (wine32:i386) that runs the NSIS installer is not installed"

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
xvfb=""
cleanup() {
    wineserver -k 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || skip "Xvfb did not start: $(tail -3 "$work/xvfb.log")"
export DISPLAY=":$(head -1 "$work/display")"
wine wineboot --init >/dev/null 2>&1 || skip "Wine cannot make its prefix here"
wineserver -w

windows_path() { wine winepath -u "$1" 2>/dev/null | tr -d '\r'; }
program_files=$(windows_path 'C:\Program Files\qen ADS')
app_data=$(windows_path "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')")

wine "$installer" /S >/dev/null 2>&1
wineserver -w
[ -f "$program_files/bin/qenADS.exe" ] || fail "the silent install left no $program_files/bin/qenADS.exe"
[ -f "$program_files/share/locale/en/LC_MESSAGES/qenads.mo" ] || fail "the command line's catalog is not installed"

# The id of a visible window whose title matches $1, waited for up to $2 seconds.
wait_window() {
    local id
    for _ in $(seq $(($2 * 10))); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
title='^qen ADS  Version  1\.1'
wine "$program_files/bin/qenADS.exe" >/dev/null 2>&1 &
first=$!
main=$(wait_window "$title" 60) || fail "no window titled like '$title'"
sleep 2
import -window root "$shots/windows-main.png" 2>/dev/null

# A second start ends at once; the first window stays the only one.
timeout 60 wine "$program_files/bin/qenADS.exe" >/dev/null 2>&1 || fail "the second start did not end by itself"
[ "$(xdotool search --onlyvisible --name "$title" | wc -l)" -eq 1 ] || fail "a second start opened another window"
kill -0 "$first" 2>/dev/null || fail "the first instance ended on the second start"

# Closing writes the settings file with the window's keys.
xdotool windowclose "$main" 2>/dev/null || xdotool key --window "$main" alt+F4
for _ in $(seq 300); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "the window did not close"
ini="$app_data/qenADS/qenADS.ini"
[ -f "$ini" ] || fail "no settings file at $ini"
for key in Path; do
    grep -q "^$key=" "$ini" || fail "the settings file has no $key= ($(tr -d '\r' <"$ini"))"
done

wine "$program_files/Uninstall.exe" /S >/dev/null 2>&1
wineserver -w
for _ in $(seq 100); do [ -e "$program_files/bin/qenADS.exe" ] || break; sleep 0.2; done
[ -e "$program_files/bin/qenADS.exe" ] && fail "the uninstaller left the program"
echo "PASS: installed, opened, one instance, settings written, uninstalled"
