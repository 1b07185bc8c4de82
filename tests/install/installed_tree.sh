#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR, with cmake --install's default prefix /usr/local
# and with the Debian package's /usr, and checks what lands there: exactly the expected files,
# icons of the size their folder names, and a menu entry and metainfo that their validators
# accept and that name the installed program and icon.
#   installed_tree.sh CMAKE BUILD_DIR DESKTOP_FILE_ID
set -euo pipefail
cmake=$1 build=$2 id=$3

for tool in desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing (Debian packages desktop-file-utils and appstream)"
        exit 77
    fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

icon_sizes=(16 22 24 32 48 64 128 256)

# $1: the folder of zsh's completions, which depends on the prefix.
expected_files() {
    {
        printf '%s\n' bin/qenADS bin/qenads-cli "share/applications/$id.desktop" \
            share/bash-completion/completions/qenads-cli share/man/man1/qenads-cli.1.gz \
            share/man/de/man1/qenads-cli.1.gz share/man/man1/qenADS.1.gz share/man/de/man1/qenADS.1.gz \
            share/doc/qenads/copyright share/doc/qenads/changelog.gz share/locale/en/LC_MESSAGES/qenads.mo \
            "share/metainfo/$id.metainfo.xml" "share/zsh/$1/_qenads-cli" \
            "share/icons/hicolor/scalable/apps/$id.svg"
        for size in "${icon_sizes[@]}"; do
            echo "share/icons/hicolor/${size}x$size/apps/$id.png"
        done
    } | sort
}

# Width and height of a PNG, from its header.
png_size() {
    local bytes
    read -ra bytes <<<"$(od -An -tu1 -j16 -N8 "$1")"
    echo "$(((bytes[0] << 24) + (bytes[1] << 16) + (bytes[2] << 8) + bytes[3]))x$(((bytes[4] << 24) + (bytes[5] << 16) + (bytes[6] << 8) + bytes[7]))"
}

desktop_key() { sed -n "s/^$2=//p" "$1" | head -n 1; }

for install in "/usr/local site-functions" "/usr vendor-completions"; do
    read -r prefix zsh_folder <<<"$install"
    root=$tmp/root${prefix//\//-}
    DESTDIR=$root "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" ||
        { cat "$tmp/install.log"; fail "cmake --install --prefix $prefix failed"; continue; }

    installed=$(cd "$root" && find . ! -type d | sed 's|^\./||' | sort)
    if ! diff <(expected_files "$zsh_folder" | sed "s|^|${prefix#/}/|") <(echo "$installed"); then
        fail "prefix $prefix: the installed files differ from the expected ones (<: expected, >: installed)"
    fi
    usr=$root$prefix

    for size in "${icon_sizes[@]}"; do
        icon=$usr/share/icons/hicolor/${size}x$size/apps/$id.png
        [ -f "$icon" ] && [ "$(png_size "$icon")" != "${size}x$size" ] &&
            fail "$icon is $(png_size "$icon") pixels, not ${size}x$size"
    done

    entry=$usr/share/applications/$id.desktop
    [ -f "$entry" ] || continue
    if ! report=$(desktop-file-validate "$entry" 2>&1) || grep -qE 'error:|warning:' <<<"$report"; then
        fail "desktop-file-validate: $report"
    fi
    exec_program=$(desktop_key "$entry" Exec)
    exec_program=${exec_program%% *}
    [ -x "$usr/bin/$exec_program" ] || fail "Exec names $exec_program, which is not installed in bin/"
    [ "$(desktop_key "$entry" Icon)" = "$id" ] || fail "Icon is not the installed icon's name $id"
    [ "$(desktop_key "$entry" Name)" = "qen ADS" ] || fail "Name is not \"qen ADS\""
    if [ -z "$(desktop_key "$entry" Comment)" ] || [ -z "$(desktop_key "$entry" 'Comment\[de\]')" ]; then
        fail "the entry lacks the English or the German comment"
    fi

    # validate-tree also checks that the component's launchable is the installed menu entry.
    appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" ||
        fail "appstreamcli validate rejects the metainfo"
    appstreamcli validate-tree --no-net "$usr" || fail "appstreamcli validate-tree rejects the installed tree"
done

[ "$failures" -eq 0 ] || exit 1
echo "ok: the installed trees are complete and valid"
