#!/usr/bin/env bash
# End to end: where a download came from, in the real program under a private X server. A folder
# holds one file downloaded with a browser on Windows: its Zone.Identifier stream names the zone
# and the two addresses. The window searches it and the row is selected by keyboard: the pane
# beside the hex dump must show the zone and the addresses as text (checked by copying that text
# to the clipboard), and the screenshot shows it.
#
# Usage: e2e_origin.sh <path of qenADS> <build folder>. Exit code 77: the machine cannot run this
# test (the reason is printed). Screenshots go to <build folder>/e2e_origin*.png.
program=$1
build=$2
name=e2e_origin
tools="setfattr xclip"
source "$(dirname "$0")/xsession.sh"

# The data lives in the build folder: a temporary folder in memory may refuse user. attributes.
data="$work/downloads"
mkdir -p "$data"
file="$data/setup (1).exe"
printf 'MZ\220\0 the program itself' >"$file"
host='https://download.example.org/files/setup%20(1).exe'
referrer='https://www.example.org/downloads/'
setfattr -n user.Zone.Identifier \
    -v "$(printf '[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=%s\r\nHostUrl=%s\r\n' "$referrer" "$host")" \
    "$file" 2>/dev/null || skip "the file system of $build does not take user. attributes"

start_on "$data"

# The search, and the only row selected: its one stream is shown at once.
search_and_select_first
screenshot e2e_origin.png

# The origin's text sits at the lower right, beside the hex dump: click into it, select all, copy.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" $((WIDTH - 50)) $((HEIGHT - 45)) click 1
sleep 0.3
xdotool key --clearmodifiers ctrl+a ctrl+c
sleep 0.3
shown=$(xclip -o -selection clipboard 2>/dev/null)
printf 'the pane shows:\n%s\n' "$shown"
for expected in "Herkunft der Datei" "3 – Internet" "$host" "$referrer"; do
    grep -qF -- "$expected" <<<"$shown" || fail "the origin pane does not show \"$expected\""
done

xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers alt+F4
wait_exit "$pid" 10 || fail "the window did not close on Alt+F4"
[ "$exit_code" -eq 0 ] || fail "the program ended with exit code $exit_code"
echo "PASS"
