#!/usr/bin/env bash
# Fails when an include points up the layers or across to a folder that has no business there,
#   platform ← tools ← engine ← report, hexdump, dialogs ← desktop ← ui ← app   (cli beside ui),
# when a Qt-free folder includes Qt, or when a folder but platform/ includes the operating
# system's headers (desktop/ may use GIO, app/ the X connection). Each folder may include exactly
# the folders it is listed with; the window's sub-folders have rules of their own. Usage:
# check-layers.sh [ROOT]
cd "${1:-$(dirname "$0")/..}" || exit 2
declare -A may=(
    [platform]="platform"
    [tools]="tools platform"
    [engine]="engine tools platform"
    [report]="report engine platform"
    [hexdump]="hexdump platform"
    [dialogs]="dialogs tools platform"
    [desktop]="desktop tools platform"
    [ui]="ui ui/results ui/streams ui/settings desktop dialogs hexdump report engine tools platform"
    [ui/results]="ui/results ui report dialogs engine tools platform"
    [ui/streams]="ui/streams ui/results ui hexdump dialogs engine tools platform"
    [ui/settings]="ui/settings tools platform"
    [cli]="cli report hexdump engine tools platform"
    [app]="app ui ui/settings desktop dialogs engine tools platform"
)
# Folders that build without Qt, for the Windows cross build without the window. tools/ holds the
# one header that converts its text to Qt's (EngineText.h), for the window's layers only.
qtFree="platform tools engine report cli"
qtHeaderOfTools='tools/EngineText\.h'
osHeaders='sys/|unistd\.h|fcntl\.h|dirent\.h|pwd\.h|windows\.h|shlobj|shellapi|gio/|glib|xcb/|ntfs-3g/'
declare -A osAllowed=([platform]='.' [desktop]='gio/|glib' [app]='xcb/')

status=0
fail() { echo "$1"; status=1; }
# The includes of the files in `dir` and below it; in ui/ only of its own files (its sub-folders
# have rules of their own).
includes() {
    local dir=$1 depth=()
    [[ $dir == ui ]] && depth=(-maxdepth 1)
    find "$dir" "${depth[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 |
        xargs -0 -r grep -nHE "^\s*#\s*include\s*$2"
}
# The folder an include names: "ui/results" for "ui/results/X.h", "ui" for "ui/X.h".
folderOf() {
    local path=$1
    [[ $path =~ ^(ui/(results|streams|settings))/ ]] && { echo "${BASH_REMATCH[1]}"; return; }
    echo "${path%%/*}"
}
for dir in "${!may[@]}"; do
    [ -d "$dir" ] || continue
    top=${dir%%/*}
    while IFS= read -r hit; do
        [[ $hit =~ \"([a-z]+/[^\"]*)\" ]] || continue
        included=${BASH_REMATCH[1]}
        target=$(folderOf "$included")
        [[ " ${may[$dir]} " == *" $target "* ]] || fail "$hit: $dir/ may not include $target/"
        if [[ " $qtFree " == *" $top "* && $included =~ ^$qtHeaderOfTools$ ]]; then
            fail "$hit: $dir/ builds without Qt"
        fi
    done < <(includes "$dir" '"[a-z]+/')
    if [[ " $qtFree " == *" $top "* ]]; then
        while IFS= read -r hit; do
            [[ $top == tools && ${hit%%:*} =~ ^$qtHeaderOfTools$ ]] && continue
            fail "$hit: $dir/ builds without Qt"
        done < <(includes "$dir" '<Q')
    fi
    while IFS= read -r hit; do
        allowed="<(${osAllowed[$top]:-^})"  # ^ here matches nothing: no header allowed
        [[ $hit =~ $allowed ]] && continue
        fail "$hit: only platform/ reaches the operating system"
    done < <(includes "$dir" "<($osHeaders)")
done
exit $status
