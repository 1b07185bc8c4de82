#!/usr/bin/env bash
# End to end: the real program closed while its search hangs in a system call, as on a stalled
# network share. The hanging call comes from a FUSE file system of the test's own (stalling_fs).
# Esc stops the search, which the window leaves behind a moment later; Alt+F4 then closes the
# window: its settings are written, and the process ends at once with exit code 0 while the call
# still hangs (its worker is never met by the destructors at the end of the program).
#
# Usage: stalled_exit.sh <path of qenADS> <build folder> <path of stalling_fs>. Exit code 77:
# the machine cannot run this test (the reason is printed).
program=$1
build=$2
stalling_fs=$3
name=stalled_exit
tools="stat"
source "$(dirname "$0")/xsession.sh"

[ -x "$stalling_fs" ] || fail "no stalling_fs at $stalling_fs"
exec 7<>/dev/fuse 2>/dev/null || skip "/dev/fuse cannot be opened"
exec 7>&-

# The file system answers its stalled call when a line comes on its standard input: a pipe the
# script keeps open until then.
volume="$work/volume"
mkdir -p "$volume"
mkfifo "$work/gate"
exec 6<>"$work/gate"
"$stalling_fs" "$volume" <&6 >"$work/fs.out" 2>"$work/fs.err" &
fs=$!
pids+=($fs)
for _ in $(seq 100); do [ "$(stat -f -c %t "$volume" 2>/dev/null)" = 65735546 ] && break; sleep 0.1; done
[ "$(stat -f -c %t "$volume")" = 65735546 ] || skip "stalling_fs cannot mount: $(cat "$work/fs.err")"
release_volume() {
    echo release >&6
    kill "$fs" 2>/dev/null  # unmounts
    wait "$fs" 2>/dev/null
}

start_on "$volume"
xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers alt+s
for _ in $(seq 100); do grep -q stalled "$work/fs.out" && break; sleep 0.1; done
grep -q stalled "$work/fs.out" || { release_volume; fail "the search did not reach the stalled call"; }

# Esc on the progress window stops the search; the window is usable a moment later, the call
# still hanging. Then Alt+F4 closes it.
progress=$(xdotool search --onlyvisible --all --pid "$pid" --name '.' | grep -vx "$main" | head -1)
[ -n "$progress" ] || { release_volume; fail "no progress window"; }
xdotool windowfocus --sync "$progress"
xdotool key --clearmodifiers Escape
for _ in $(seq 100); do [ "$(visible_windows "$pid")" -le 1 ] && break; sleep 0.1; done
[ "$(visible_windows "$pid")" -le 1 ] || { release_volume; fail "the search did not stop while it hung"; }
xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers alt+F4
# The process has ended when its main thread has: the thread still in the call cannot be taken
# down before the call returns (the kernel waits for the file system), so the process stays a
# zombie until then, its exit code kept.
ended() { [ ! -e "/proc/$pid" ] || [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" = Z ]; }
for _ in $(seq 100); do ended && break; sleep 0.1; done
ended || { release_volume; fail "the program did not end while its search hung"; }
grep -q stalled "$work/fs.out" || fail "the stall ended early"
still_hung=$(kill -0 "$fs" 2>/dev/null && echo yes)
release_volume
wait_exit "$pid" 10 || fail "the program did not end when the call returned"
[ "$exit_code" -eq 0 ] || fail "the program ended with exit code $exit_code ($(cat "$work/program.log"))"
[ "$still_hung" = yes ] || fail "the file system ended before the program"
grep -qxF "Path=$volume" "$settings" || fail "the settings were not written ($(cat "$settings" 2>/dev/null))"
[ -s "$work/program.log" ] && { echo "--- program output"; cat "$work/program.log"; }
echo "PASS"
