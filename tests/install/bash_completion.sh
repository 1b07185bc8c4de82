#!/usr/bin/env bash
# Drives the generated bash completion of qenads-cli the way bash does (COMP_WORDS, COMP_CWORD,
# COMP_LINE, COMP_POINT) in a folder with known entries, and compares what it offers.
#   bash_completion.sh COMPLETION_SCRIPT
set -uo pipefail
script=$1

framework=/usr/share/bash-completion/bash_completion
if [ ! -r "$framework" ]; then
    echo "SKIP: $framework is missing (Debian package bash-completion)"
    exit 77
fi
# shellcheck disable=SC1090
source "$framework"
# shellcheck disable=SC1090
source "$script"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/Ordner A" "$tmp/-x"
touch "$tmp/datei.txt"
cd "$tmp" || exit 1

# What the completion offers for LINE (the cursor at its end), sorted, separated by "|".
offers() {
    local line=$1
    # bash splits words at blanks and, as COMP_WORDBREAKS says, at "=".
    read -ra COMP_WORDS <<<"${line//=/ = }"
    [[ $line == *' ' ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _qenads_cli qenads-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | paste -sd '|'
}

failures=0
while IFS=';' read -r line expected; do
    actual=$(offers "$line")
    if [ "$actual" != "$expected" ]; then
        echo "FAIL: '$line' offers '$actual', expected '$expected'"
        failures=$((failures + 1))
    fi
done <<'CASES'
qenads-cli --sort ;attributes|date|name|size|streams
qenads-cli --sort s;size|streams
qenads-cli --sort=d;date
qenads-cli --json --sort=;attributes|date|name|size|streams
qenads-cli --so;--sort
qenads-cli --no-;--no-hidden|--no-recurse
qenads-cli --include ;
qenads-cli --min-size ;
qenads-cli ;-x|Ordner A
qenads-cli --json Ord;Ordner A
qenads-cli --dump ;-x|Ordner A|datei.txt
qenads-cli -- -;-x
CASES

[ "$failures" -eq 0 ] || exit 1
echo "ok: the bash completion offers options, sort columns, folders and files"
