#!/usr/bin/env bash
# The skip report of the test command (scripts/skip-report.sh) on the log of a real ctest run
# (LastTest.log beside this file, made by ctest 3.25 from a GoogleTest case, a Qt Test function and
# a script that skip): every skip with its reason; with CI set, failure exactly when a skip names
# a package that the command installs.
set -uo pipefail
report=$1
log="$(dirname "$0")/LastTest.log"
failed=0
check() {
    local what=$1 want_status=$2 want_text=$3 status output
    shift 3
    output=$("$@" 2>&1)
    status=$?
    if [ "$status" -ne "$want_status" ] || ! grep -qF -- "$want_text" <<<"$output"; then
        echo "FAIL: $what (status $status)"
        echo "$output"
        failed=1
    fi
}

expected="Skipped tests (3):
  SambaShare.AScan: Samba's streams_xattr module is missing (Debian package samba-vfs-modules)
  ui_q: T::f() no writable /dev/shm on a file system of its own
  install_s: zsh is missing (Debian package zsh)"
check "every skip with its reason" 0 "$expected" env -u CI bash "$report" "$log" samba-vfs-modules zsh
check "CI: a skip for a package the command installs" 1 \
    "the test command installs samba-vfs-modules, yet this test skipped for want of it" \
    env CI=true bash "$report" "$log" samba samba-vfs-modules
check "CI: skips for what the command does not install" 0 "Skipped tests (3):" \
    env CI=true bash "$report" "$log" samba smbclient
check "a run without skips" 0 "Skipped tests: none" env CI=true bash "$report" /dev/null samba
exit $failed
