#!/usr/bin/env bash
# The layer check finds each kind of fault in a small tree, and passes the tree without it.
# Usage: check_layers.sh CHECK_SCRIPT
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
status=0
expect() {  # expect PASS|FAIL FILE LINE: the tree with that one line in that file
    rm -rf "${tree:?}"/*
    mkdir -p "$tree/$(dirname "$2")"
    printf '%s\n' "$3" >"$tree/$2"
    local outcome=PASS
    bash "$check" "$tree" >/dev/null || outcome=FAIL
    [ "$outcome" = "$1" ] || { echo "expected $1, got $outcome: $2: $3"; status=1; }
}
expect PASS ui/Window.cpp '#include "desktop/Desktop.h"'
expect PASS desktop/Gio.cpp '#include <gio/gio.h>'
expect PASS platform/posix/Fd.cpp '#include <sys/xattr.h>'
expect PASS platform/posix/NtfsLibrary.h '#include <ntfs-3g/volume.h>'
expect FAIL desktop/Desktop.cpp '#include "ui/Unit1.h"'
expect FAIL engine/Scan.cpp '#include <QString>'
expect FAIL cli/Main.cpp '#include "dialogs/Dialog.h"'
expect FAIL ui/Window.cpp '#include <sys/xattr.h>'
expect FAIL ui/Window.cpp '#include <windows.h>'
expect FAIL engine/Scan.cpp '#include <gio/gio.h>'
expect FAIL engine/Scan.cpp '#include <ntfs-3g/volume.h>'
expect PASS ui/streams/Pane.cpp '#include "ui/results/ResultModel.h"'
expect FAIL ui/settings/Ini.cpp '#include "ui/results/ResultModel.h"'
expect FAIL desktop/Desktop.cpp '#include "report/EntryJson.h"'
expect FAIL dialogs/About.cpp '#include "engine/mfsADS.h"'
expect PASS tools/EngineText.h '#include <QString>'
expect FAIL tools/Format.cpp '#include <QString>'
expect PASS ui/Window.cpp '#include "tools/EngineText.h"'
expect FAIL engine/Scan.cpp '#include "tools/EngineText.h"'
exit $status
