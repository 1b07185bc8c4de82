#!/usr/bin/env bash
# The Windows release as a user meets it, under Wine on a private X server: the installer runs
# silently and registers the program; the installed window opens on a folder given on its command
# line with the drive tree, shows no window but its own, and a second start ends at once; Alt+S on
# a Wine drive (no named streams there) gives the NTFS notice; the About box opens and closes; the
# folder-menu verb is written to the registry; closing writes the settings file under %APPDATA%;
# the uninstaller takes the program, its registration and the verb away. Screenshots
# (windows-*.png) land beside the installer.
#   tests/windows/installed_program.sh <installer.exe>
# Exit code 77: the machine cannot provide what the test needs (it says why).
set -u
installer=$(realpath "$1")
shots=$(dirname "$installer")
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
for tool in Xvfb xdotool import wineserver; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
# The 64-bit loader itself: Debian's "wine" script takes the 32-bit one when that is installed.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64) || skip "the 64-bit Wine is not installed"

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
"$wine" wineboot --init >/dev/null 2>&1 || skip "Wine cannot make its prefix here"
wineserver -w

unix_path() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
registry() {
    local out
    out=$("$wine" reg "$@" 2>/dev/null) || return 1
    tr -d '\r' <<<"$out"
}
# Polls the command $2... until it succeeds, for up to $1 seconds.
wait_until() {
    local seconds=$1
    shift
    for _ in $(seq $((seconds * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
screenshot() { import -window root "$shots/$1" 2>/dev/null || echo "note: no screenshot $1"; }

# 1. The silent install: the programs, the command line's catalog, the licence, a Start-menu
#    entry, and the entry under "Apps & features".
"$wine" "$installer" /S >/dev/null 2>&1
wineserver -w
program_files=$(unix_path 'C:\Program Files\qen ADS')
[ -f "$program_files/bin/qenADS.exe" ] || fail "the silent install left no $program_files/bin/qenADS.exe"
[ -f "$program_files/share/locale/en/LC_MESSAGES/qenads.mo" ] || fail "the command line's catalog is not installed"
[ -f "$program_files/LICENSE.txt" ] || fail "the program's licence is not installed"
start_menu=$(unix_path 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs')
ls "$start_menu"/qen\ ADS*/*.lnk >/dev/null 2>&1 || fail "no Start-menu entry under $start_menu"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\qen ADS'
registry query "$uninstall_key" /v UninstallString | grep -q 'Uninstall\.exe' ||
    fail "the uninstaller is not registered under $uninstall_key"

# 2. The first start, on a folder of drive C:, opens the main window with that folder selected in
#    the drive tree. The guard window a later start looks for ("qen ADS") is never shown.
title='^qen ADS  Version  1\.1'
"$wine" "$program_files/bin/qenADS.exe" 'C:\windows' >/dev/null 2>&1 &
first=$!
program_windows() { xdotool search --all --onlyvisible --pid "$first" --name "${1:-.}" 2>/dev/null; }
shown() { [ "$(program_windows "$1" | wc -l)" -eq "$2" ]; }
wait_until 60 shown "$title" 1 || fail "no window titled like '$title'"
main=$(program_windows "$title")
sleep 2
screenshot windows-main.png
[ -z "$(xdotool search --onlyvisible --name '^qen ADS$')" ] || fail "the guard window 'qen ADS' is shown"

# 3. A second start ends at once; the first window stays the only one. It takes the activation
#    through the guard window, which must hand it back to the main window: the keys of step 4 only
#    reach the program if it did (focusing the X window does not activate it in Wine).
timeout 60 "$wine" "$program_files/bin/qenADS.exe" >/dev/null 2>&1 || fail "the second start did not end by itself"
[ "$(xdotool search --onlyvisible --name "$title" | wc -l)" -eq 1 ] || fail "a second start opened another window"
kill -0 "$first" 2>/dev/null || fail "the first instance ended on the second start"

# Presses keys in the main window.
keys() {
    xdotool windowfocus --sync "$main"
    local key
    for key in "$@"; do
        xdotool key --clearmodifiers "$key"
        sleep 0.5
    done
}

# 4. Alt+S on C:\windows: Wine's drives have no named streams, so the notice ("Dies ist kein
#    Laufwerk mit NTFS", see windows-notice.png) opens instead of a search; Enter closes it.
keys alt+s
wait_until 20 shown '^qen ADS : ' 1 || fail "Alt+S on C:\\windows showed no notice"
screenshot windows-notice.png
xdotool key --clearmodifiers Return
wait_until 20 shown '^qen ADS : ' 0 || fail "the notice did not close on Enter"

# 5. "Info vom Autor", the only item of the last menu ("Hilfe"): the About box, titled like the
#    main window, opens; Esc closes it.
keys alt Left Return Return
wait_until 20 shown "$title" 2 || fail "the About box did not open"
screenshot windows-about.png
xdotool key --clearmodifiers Escape
wait_until 20 shown "$title" 1 || fail "the About box did not close on Esc"

# 6. "In Explorer Menü einbinden", the first item of the first menu, writes the folder verb that
#    starts the installed program on the folder.
verb='HKCR\Folder\shell\qenADS'
keys alt Return Return
wait_until 20 registry query "$verb\\command" /ve >/dev/null || fail "no verb at $verb after the menu item"
command=$(registry query "$verb\\command" /ve | grep REG_SZ)
[[ "$command" == *'"C:\Program Files\qen ADS\bin\qenADS.exe" "%1"' ]] || fail "the verb runs: $command"
registry query "$verb" /ve | grep -q 'REG_SZ *qen ADS$' || fail "the verb's caption is not 'qen ADS'"

# 7. Alt+F4 closes the window; the settings file holds the window's keys and the folder.
keys alt+F4
wait_until 30 eval '! kill -0 "$first" 2>/dev/null' || fail "the window did not close"
app_data=$(unix_path "$("$wine" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')")
ini="$app_data/qenADS/qenADS.ini"
[ -f "$ini" ] || fail "no settings file at $ini"
settings=$(tr -d '\r' <"$ini")
grep -qx '\[Form1\]' <<<"$settings" || fail "the settings file has no [Form1] ($settings)"
grep -qix 'Path=C:\\windows' <<<"$settings" || fail "Path is not the start folder ($settings)"
for key in Bounds ShellTreeExpand ShellTreeFiles ShowHint F2 ShellTreeWidth pnl2; do
    grep -q "^$key=" <<<"$settings" || fail "the settings file has no $key= ($settings)"
done

# 8. The uninstaller takes the program, its registration and the verb away.
"$wine" "$program_files/Uninstall.exe" /S >/dev/null 2>&1
wineserver -w
wait_until 20 eval '[ ! -e "$program_files/bin/qenADS.exe" ]' || fail "the uninstaller left the program"
registry query "$uninstall_key" >/dev/null && fail "the uninstaller left its registration"
registry query "$verb" >/dev/null && fail "the uninstaller left the folder verb"
echo "PASS: installed, opened on C:\\windows, one instance, NTFS notice, About box, folder verb," \
    "settings written, uninstalled with the verb"
