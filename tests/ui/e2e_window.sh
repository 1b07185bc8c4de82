#!/usr/bin/env bash
# End to end: the real program under a private X server. It is started with a folder that holds
# files with named streams, searches it with the search button's access key, is brought to the
# front by a second start (which must end at once with exit code 0) and handed that start's
# folder, and is closed with its Alt+F4 shortcut; then its settings file must hold the window's
# values and the handed-over folder. A start right after a window has closed opens a window of
# its own, however soon it comes.
#
# Usage: e2e_window.sh <path of qenADS> <build folder>. Exit code 77: the machine cannot run
# this test (the reason is printed). Screenshots go to <build folder>/e2e_window*.png.
program=$1
build=$2
name=e2e_window
tools="xmessage setfattr compare"
source "$(dirname "$0")/xsession.sh"
program=$(realpath "$program")  # started from another working folder too

# The folder tree to search: named streams as user. attributes. The test data lives in the build
# folder, because a temporary folder in memory may refuse user. attributes.
data="$work/data with blank"
mkdir -p "$data/docs" "$data/sub/deeper" "$data/plain"
printf 'report\n' >"$data/docs/report.txt"
printf '\0\1\2\3' >"$data/sub/deeper/blob.bin"
printf 'nothing\n' >"$data/plain/none.txt"
setfattr -n user.Zone.Identifier -v $'[ZoneTransfer]\r\nZoneId=3\r\n' "$data/docs/report.txt" 2>/dev/null ||
    skip "the file system of $build does not take user. attributes"
setfattr -n user.thumbnail -v 0x0102030405 "$data/sub/deeper/blob.bin"
setfattr -n user.note -v 'a folder stream' "$data/sub"
other="$work/other"
mkdir -p "$other"

# 1. The first start shows the window with the folder selected.
"$program" "$data" >"$work/first.log" 2>&1 &
first=$!
pids+=($first)
main=$(wait_window "$first" "$title" 20) || fail "no window titled 'qen ADS  Version  1.1…' ($(cat "$work/first.log"))"
echo "window: $(xdotool getwindowname "$main")"
sleep 1

# 2. Alt+S runs the search. It finds hits, so no notice ("Keine Treffer", "Dies ist kein
#    Laufwerk mit NTFS") opens: once the progress window is gone, the main window is the only
#    visible window of the program. And the rows have changed the picture of the window.
xdotool windowfocus --sync "$main"
screenshot e2e_window_before.png
xdotool key --clearmodifiers alt+s
sleep 2
for _ in $(seq 100); do [ "$(visible_windows "$first")" -le 1 ] && break; sleep 0.1; done
screenshot e2e_window.png
[ "$(visible_windows "$first")" -eq 1 ] ||
    fail "after the search the program shows $(visible_windows "$first") windows (a notice instead of rows?)"
changed=$(compare -metric AE "$build/e2e_window_before.png" "$build/e2e_window.png" null: 2>&1)
[[ "$changed" =~ ^[0-9]+$ ]] || fail "cannot compare the screenshots: $changed"
[ "$changed" -gt 500 ] || fail "the search changed only $changed pixels: no rows"
echo "the search changed $changed pixels"

# 3. Another window takes the front; a second start with another folder (relative to its own
#    working folder) ends at once with exit code 0, opens no window, brings the first instance's
#    window back to the front and hands it the folder.
xmessage -geometry 1280x1024+0+0 'in front' &
cover=$!
pids+=($cover)
cover_id=$(wait_window - '^xmessage$' 10) || fail "the covering window did not show"
xdotool windowfocus --sync "$cover_id"
[[ "$(focused_title)" =~ $title ]] && fail "the covering window did not take the focus"
start=$(date +%s)
(cd "$work" && timeout 20 "$program" other) >"$work/second.log" 2>&1
second_code=$?
[ "$second_code" -eq 0 ] || fail "the second start ended with exit code $second_code ($(cat "$work/second.log"))"
[ $(($(date +%s) - start)) -le 5 ] || fail "the second start took more than 5 seconds"
for _ in $(seq 50); do [[ "$(focused_title)" =~ $title ]] && break; sleep 0.1; done
screenshot e2e_window_raised.png
[[ "$(focused_title)" =~ $title ]] || fail "the first window did not come to the front (focus: $(focused_title))"
kill "$cover" 2>/dev/null
[ "$(visible_windows "$first")" -eq 1 ] || fail "the handed-over folder brought up a notice"

# 3b. A later start with something that is no folder: the running window says so.
timeout 20 "$program" "$data/docs/report.txt" >"$work/notice.log" 2>&1 || fail "the start with a file failed"
for _ in $(seq 50); do [ "$(visible_windows "$first")" -ge 2 ] && break; sleep 0.1; done
[ "$(visible_windows "$first")" -ge 2 ] || fail "no notice for a start with a file"
screenshot e2e_window_notice.png
xdotool key --clearmodifiers Return
for _ in $(seq 150); do [ "$(visible_windows "$first")" -eq 1 ] && break; sleep 0.1; done

# 4. Alt+F4 (the menu's "Beenden") closes the window properly; the settings are written.
xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers alt+F4
wait_exit "$first" 10 || fail "the window did not close on Alt+F4"
[ "$exit_code" -eq 0 ] || fail "the program ended with exit code $exit_code"
[ -f "$settings" ] || fail "no settings file at $settings"
echo "--- $settings"
cat "$settings"
grep -qx '\[Form1\]' "$settings" || fail "no section [Form1]"
bounds=$(grep '^Bounds=' "$settings") || fail "no Bounds"
[[ "$bounds" =~ ^Bounds=-?[0-9]+\;-?[0-9]+\;[0-9]+\;([0-9]+)\;0\;$ ]] || fail "Bounds of a normal window expected, got $bounds"
[ $((BASH_REMATCH[1] % 4)) -eq 0 ] || fail "the stored height is no multiple of 4: $bounds"
grep -qxF "Path=$other" "$settings" || fail "Path is not the folder that the second start handed over"
for key in ShellTreeExpand ShellTreeFiles ShowHint F2 ShellTreeWidth pnl2; do
    grep -q "^$key=" "$settings" || fail "no key $key"
done

# 5. The guard is free again: a new start opens its window and selects the stored folder.
"$program" >"$work/third.log" 2>&1 &
third=$!
pids+=($third)
main=$(wait_window "$third" "$title" 20) || fail "no window after a new start ($(cat "$work/third.log"))"

# 6. A start as soon as the window has gone, while its process may still be ending, opens a
#    window of its own; a few times over, for the moments of ending differ.
for round in 1 2 3; do
    xdotool windowfocus --sync "$main"
    xdotool key --clearmodifiers alt+F4
    for _ in $(seq 100); do [ "$(visible_windows "$third")" -eq 0 ] && break; sleep 0.05; done
    "$program" "$data" >"$work/again.log" 2>&1 &
    again=$!
    pids+=($again)
    main=$(wait_window "$again" "$title" 20) || fail "round $round: a start right after closing opened no window"
    wait_exit "$third" 10 || fail "round $round: the closed window's program did not end"
    [ "$exit_code" -eq 0 ] || fail "round $round: the closed window's program ended with $exit_code"
    third=$again
done
xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers alt+F4
wait_exit "$third" 10 || fail "the window of the last start did not close"
grep -qxF "Path=$data" "$settings" || fail "the last start's folder was not stored"
echo "PASS"
