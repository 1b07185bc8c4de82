#!/usr/bin/env bash
# A manual page renders without a warning. Given qenads-cli, the page is that program's and
# describes exactly the options that `qenads-cli --help` lists, so that neither gains or loses one
# without the other; the English page is compared with the English help, the German one with the
# German help.
#   manual_page.sh PAGE en|de [QENADS_CLI]
set -euo pipefail
page=$1 language=$2 cli=${3:-}
case $language in
    en) options_section=OPTIONS help_language=en_US.UTF-8 ;;
    de) options_section=OPTIONEN help_language=de_DE.UTF-8 ;;
    *) echo "FAIL: no such language: $language"; exit 1 ;;
esac

if ! command -v man >/dev/null; then
    echo "SKIP: man is missing (Debian package man-db)"
    exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Render the page as a UTF-8 terminal would show it.
export LC_ALL=C.UTF-8 MANWIDTH=80
if ! man --warnings -l "$page" >"$tmp/page.txt" 2>"$tmp/warnings" || [ -s "$tmp/warnings" ]; then
    echo "FAIL: man -l $page warns or fails:"
    cat "$tmp/warnings"
    exit 1
fi
if [ -z "$cli" ]; then
    echo "ok: the page renders cleanly"
    exit 0
fi

# --help: an option line starts with two blanks and the names ("  --sort SPALTE",
# "  -h, --help"); its continuation lines are indented further.
env -u LC_ALL -u LANGUAGE -u LC_MESSAGES LANG=$help_language "$cli" --help | sed -nE 's/^  (-[^ ,]+)(, (-[^ ,]+))?.*/\1\n\3/p' | sed '/^$/d' | sort -u >"$tmp/help"

# The page: an entry of the section of options is a line indented by 7 that starts with the names
# and is followed by its description, indented further.
awk -v section="$options_section" '
    /^[^ ]/ { inOptions = ($0 == section) }
    inOptions && candidate != "" && /^            *[^ ]/ {
        n = split(candidate, names, /, /)
        for (i = 1; i <= n; i++) { sub(/ .*/, "", names[i]); print names[i] }
    }
    { candidate = "" }
    inOptions && /^       -/ { candidate = substr($0, 8) }
' "$tmp/page.txt" | sort -u >"$tmp/page"

if [ ! -s "$tmp/help" ] || ! diff "$tmp/help" "$tmp/page" >"$tmp/diff"; then
    echo "FAIL: the options of --help (<) and of the manual page (>) differ:"
    grep '^[<>]' "$tmp/diff" || echo "(--help lists no options)"
    exit 1
fi
echo "ok: the page renders cleanly and describes the $(wc -l <"$tmp/help") options of --help"
