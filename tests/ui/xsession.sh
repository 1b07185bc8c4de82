# Sourced by the end-to-end scripts (e2e_*.sh): checks the tools, makes a work folder in the
# build folder, starts a private X server and gives the program a home of its own, and offers
# helpers to find windows, take screenshots and wait for the program. Every process a script
# starts goes into `pids`; all of them end, and the work folder goes, when the script exits.
#
# Set before sourcing: program, build (the script's two arguments), name (the script's name) and
# tools (what it needs beyond Xvfb, xdotool and import).
set -u

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

for tool in Xvfb xdotool import $tools; do
    command -v "$tool" >/dev/null ||
        skip "$tool is not installed (Debian packages xvfb, xdotool, x11-utils, x11-apps, attr, imagemagick and xclip)"
done
[ -x "$program" ] || fail "no program at $program"
mkdir -p "$build" && build=$(cd "$build" && pwd)

work=$(mktemp -d "$build/$name.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    chmod -R u+rwX "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A private X server on a display number it picks itself, a private home and settings folder.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || skip "Xvfb did not start: $(tail -3 "$work/xvfb.log")"
export DISPLAY=":$(head -1 "$work/display")"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
# The scripts expect the German texts whatever the machine's user reads: LANGUAGE decides unless
# the locale is C, and with a C locale the program is German anyway. A script may choose another.
export LANGUAGE=de
unset SESSION_MANAGER
settings="$XDG_CONFIG_HOME/qenADS/qenADS.ini"
title='^qen ADS  Version  1\.1'

# The id of the visible window of process $1 ("-": any process) whose title matches $2, waited
# for up to $3 seconds. (xdotool's search matches any one of its conditions unless told --all.)
wait_window() {
    local id owner=()
    [ "$1" = - ] || owner=(--all --pid "$1")
    for _ in $(seq $(($3 * 10))); do
        id=$(xdotool search --onlyvisible "${owner[@]}" --name "$2" 2>/dev/null | head -1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
visible_windows() { xdotool search --onlyvisible --pid "$1" --name '.' 2>/dev/null | wc -l; }
focused_title() { xdotool getwindowfocus getwindowname 2>/dev/null; }
screenshot() { import -window root "$build/$1" 2>/dev/null || echo "note: no screenshot $1"; }
# Starts the program on folder $1 and waits for its main window: the process in $pid, the window
# in $main.
start_on() {
    "$program" "$1" >"$work/program.log" 2>&1 &
    pid=$!
    pids+=($pid)
    main=$(wait_window "$pid" "$title" 20) || fail "no window ($(cat "$work/program.log"))"
    sleep 1
}
# Runs the search with Alt+S, waits for the progress window to go, and selects the first row.
search_and_select_first() {
    xdotool windowfocus --sync "$main"
    xdotool key --clearmodifiers alt+s
    sleep 1
    for _ in $(seq 100); do [ "$(visible_windows "$pid")" -le 1 ] && break; sleep 0.1; done
    xdotool windowfocus --sync "$main"
    xdotool key --clearmodifiers ctrl+Home space
    sleep 0.5
}
# Waits up to $2 seconds for process $1 to end; its exit code in $exit_code.
wait_exit() {
    for _ in $(seq $(($2 * 10))); do
        kill -0 "$1" 2>/dev/null || { wait "$1"; exit_code=$?; return 0; }
        sleep 0.1
    done
    return 1
}
