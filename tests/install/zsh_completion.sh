#!/usr/bin/env bash
# Drives the generated zsh completion of qenads-cli in a real interactive zsh on a pseudo
# terminal (zsh/zpty): it types a line and Tab, and a wrapper around compadd reports every match
# that the completion offers. Run in a folder with known entries.
#   zsh_completion.sh COMPLETION_SCRIPT
set -uo pipefail
script=$1

if ! command -v zsh >/dev/null; then
    echo "SKIP: zsh is missing (Debian package zsh)"
    exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/functions" "$tmp/work" "$tmp/work/Ordner A" "$tmp/work/-x"
touch "$tmp/work/datei.txt"
cp "$script" "$tmp/functions/_qenads-cli"

# Read by the zsh on the terminal. Matches are printed after \x01, the end after \x02: the
# terminal also echoes the typed line, and these bytes cannot be typed into it.
cat >"$tmp/setup.zsh" <<'SETUP'
autoload -Uz compinit
compinit -u -d "$QEN_TMP/zcompdump"
compadd() {
    # -O, -A and -D only ask for matches; _arguments uses them for its own bookkeeping.
    if (( ${@[(I)-[OAD]]} )); then
        builtin compadd "$@"
        return
    fi
    local -a found
    builtin compadd -A found "$@"
    local match
    for match in $found; do
        print -rn -- $'\n\x01'"$match"
    done
    builtin compadd "$@"
}
qen_done() { print -r -- $'\n\x02'; exit }
comppostfuncs=(qen_done)
bindkey '^I' complete-word
SETUP

# Prints what the completion offers for the line $1, sorted, separated by "|".
cat >"$tmp/offers.zsh" <<'OFFERS'
zmodload zsh/zpty
cd "$QEN_TMP/work"
zpty shell "FPATH=${(q)QEN_TMP}/functions:\$FPATH zsh -f -i"
zpty -w shell "source ${(q)QEN_TMP}/setup.zsh"
zpty -w -n shell "$1"$'\t'
zpty -r shell output $'*\x02*'
zpty -d shell
local -a matches
for line in ${(f)output}; do
    [[ $line == $'\x01'* ]] && matches+=("${${line#$'\x01'}%$'\r'}")
done
print -r -- ${(j:|:)${(ou)matches}}
OFFERS

export QEN_TMP=$tmp
failures=0
while IFS=';' read -r line expected; do
    actual=$(timeout 20 zsh -f "$tmp/offers.zsh" "$line")
    if [ "$actual" != "$expected" ]; then
        echo "FAIL: '$line' offers '$actual', expected '$expected'"
        failures=$((failures + 1))
    fi
done <<'CASES'
qenads-cli --sort ;attributes|date|name|size|streams
qenads-cli --sort=s;size|streams
qenads-cli --so;--sort
qenads-cli --no-;--no-hidden|--no-recurse
qenads-cli --json --j;
qenads-cli --include ;
qenads-cli ;-x|Ordner\ A
qenads-cli --dump ;-x|Ordner\ A|datei.txt
CASES

[ "$failures" -eq 0 ] || exit 1
echo "ok: the zsh completion offers options, sort columns, folders and files"
