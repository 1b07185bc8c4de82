#!/usr/bin/env bash
# End to end: the real program started by a user whose locale is English shows its window in
# English (the catalog compiled into the program), and its English access keys work: Alt+S runs
# the search, Alt+F4 closes the window.
#
# Usage: e2e_english.sh <path of qenADS> <build folder>. Exit code 77: the machine cannot run
# this test (the reason is printed). Screenshots go to <build folder>/e2e_english*.png, to be
# looked at for cut texts.
program=$1
build=$2
name=e2e_english
tools="setfattr"
source "$(dirname "$0")/xsession.sh"
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=en_US.UTF-8
title='^qen ADS  Version  1\.1.*Find Alternate Data Streams'

data="$work/data"
mkdir -p "$data"
printf 'report\n' >"$data/report.txt"
setfattr -n user.Zone.Identifier -v $'[ZoneTransfer]\r\nZoneId=3\r\n' "$data/report.txt" 2>/dev/null ||
    skip "the file system of $build does not take user. attributes"

start_on "$data"
echo "window: $(xdotool getwindowname "$main")"
xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers alt+s
sleep 2
for _ in $(seq 100); do [ "$(visible_windows "$pid")" -le 1 ] && break; sleep 0.1; done
screenshot e2e_english.png
[ "$(visible_windows "$pid")" -eq 1 ] ||
    fail "after the search the program shows $(visible_windows "$pid") windows (a notice instead of rows?)"
xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers alt+F4
wait_exit "$pid" 10 || fail "the window did not close on Alt+F4"
[ "$exit_code" -eq 0 ] || fail "the program ended with exit code $exit_code"
echo "PASS"
