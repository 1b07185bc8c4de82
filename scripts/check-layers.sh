#!/usr/bin/env bash
# Fails when an include points up the layers
#   platform ← tools ← engine ← report, hexdump, dialogs ← desktop ← ui ← app   (cli beside ui),
# when a Qt-free folder includes Qt, or when a folder but platform/ includes the operating
# system's headers or libntfs-3g's (desktop/ may use GIO, app/ the X connection). Usage:
# check-layers.sh [ROOT]
cd "${1:-$(dirname "$0")/..}" || exit 2
declare -A may=(
    [platform]="platform"
    [tools]="tools platform"
    [engine]="engine tools platform"
    [report]="report engine tools platform"
    [hexdump]="hexdump engine tools platform"
    [dialogs]="dialogs tools platform"
    [desktop]="desktop report hexdump dialogs engine tools platform"
    [ui]="ui desktop report hexdump dialogs engine tools platform"
    [cli]="cli report hexdump engine tools platform"
    [app]="app ui desktop report hexdump dialogs engine tools platform"
)
qtFree="platform tools engine report cli"
osHeaders='sys/|unistd\.h|fcntl\.h|dirent\.h|pwd\.h|windows\.h|shlobj|shellapi|gio/|glib|xcb/|ntfs-3g/'
declare -A osAllowed=([platform]='.' [desktop]='gio/|glib' [app]='xcb/')

status=0
includes() { grep -rnE "^\s*#\s*include\s*$2" "$1" --include='*.h' --include='*.cpp'; }
for dir in "${!may[@]}"; do
    [ -d "$dir" ] || continue
    while IFS= read -r hit; do
        [[ $hit =~ \"([a-z]+)/ ]] && target=${BASH_REMATCH[1]}
        [[ " ${may[$dir]} " == *" $target "* ]] || { echo "$hit: $dir/ may not include $target/"; status=1; }
    done < <(includes "$dir" '"[a-z]+/')
    if [[ " $qtFree " == *" $dir "* ]]; then
        while IFS= read -r hit; do echo "$hit: $dir/ builds without Qt"; status=1; done < <(includes "$dir" '<Q')
    fi
    while IFS= read -r hit; do
        allowed="<(${osAllowed[$dir]:-^})"  # ^ here matches nothing: no header allowed
        [[ $hit =~ $allowed ]] && continue
        echo "$hit: only platform/ reaches the operating system"
        status=1
    done < <(includes "$dir" "<($osHeaders)")
done
exit $status
