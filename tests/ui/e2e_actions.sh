#!/usr/bin/env bash
# End to end: the actions on a row, in the real program under a private X server, driven by
# keyboard alone. A folder holds one download: read-only, with its Zone.Identifier stream and one
# more stream. The window searches it, the row is selected, "Zone Identifier entfernen" (Alt+E)
# asks and Enter answers yes: the file must have lost that stream and nothing else (the other
# stream, its data and its mode stay). Then the Delete key asks, Enter answers yes, and the file
# must lie in the trash of the program's home, with the information to restore it.
#
# Usage: e2e_actions.sh <path of qenADS> <build folder>. Exit code 77: the machine cannot run
# this test (the reason is printed). Screenshots go to <build folder>/e2e_actions*.png.
program=$1
build=$2
name=e2e_actions
tools="setfattr getfattr sha256sum"
source "$(dirname "$0")/xsession.sh"

# The data lives in the build folder: a temporary folder in memory may refuse user. attributes.
data="$work/downloads"
mkdir -p "$data"
file="$data/setup (1).exe"
printf 'MZ\220\0 the program itself' >"$file"
setfattr -n user.Zone.Identifier -v $'[ZoneTransfer]\r\nZoneId=3\r\n' "$file" 2>/dev/null ||
    skip "the file system of $build does not take user. attributes"
setfattr -n user.keep -v kept "$file"
chmod 0444 "$file"
content=$(sha256sum <"$file")
streams() { getfattr --absolute-names -d -m '^user\.' "$file" 2>/dev/null | grep '^user\.' | cut -d= -f1 | sort | tr '\n' ' '; }

start_on "$data"

# The search, and the only row selected.
search_and_select_first
screenshot e2e_actions_selected.png

# 1. Alt+E asks; Enter says yes.
xdotool key --clearmodifiers alt+e
question=$(wait_window "$pid" 'Bitte best' 10) || fail "Alt+E asked nothing"
screenshot e2e_actions_question.png
xdotool windowfocus --sync "$question"
xdotool key --clearmodifiers Return
for _ in $(seq 50); do [ "$(visible_windows "$pid")" -le 1 ] && break; sleep 0.1; done
sleep 0.5
screenshot e2e_actions_removed.png
echo "streams now: $(streams)"
[ "$(streams)" = "user.keep " ] || fail "expected only user.keep to stay, found: $(streams)"
[ "$(getfattr --only-values -n user.keep "$file")" = kept ] || fail "the other stream changed"
[ "$(stat -c %a "$file")" = 444 ] || fail "the file's mode is $(stat -c %a "$file"), not 444 as before"
[ "$(sha256sum <"$file")" = "$content" ] || fail "the file's data changed"

# 2. Delete asks; Enter says yes: the file goes to the trash.
xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers Delete
question=$(wait_window "$pid" 'Bitte best' 10) || fail "Delete asked nothing"
xdotool windowfocus --sync "$question"
xdotool key --clearmodifiers Return
for _ in $(seq 50); do [ -e "$file" ] || break; sleep 0.1; done
sleep 0.5
screenshot e2e_actions_deleted.png
[ -e "$file" ] && fail "the file is still there"
trashed="$XDG_DATA_HOME/Trash/files/setup (1).exe"
[ -f "$trashed" ] || fail "the file is not in the trash ($(ls -R "$XDG_DATA_HOME" 2>&1))"
[ "$(sha256sum <"$trashed")" = "$content" ] || fail "the trashed file's data changed"
grep -qx 'Path=.*/downloads/setup%20%281%29.exe' "$XDG_DATA_HOME/Trash/info/setup (1).exe.trashinfo" ||
    fail "no information to restore it: $(cat "$XDG_DATA_HOME/Trash/info/"* 2>&1)"

xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers alt+F4
wait_exit "$pid" 10 || fail "the window did not close on Alt+F4"
[ "$exit_code" -eq 0 ] || fail "the program ended with exit code $exit_code"
echo "PASS"
