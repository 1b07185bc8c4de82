#!/usr/bin/env bash
# Lists every test that a ctest run skipped, with its reason, read from the run's log
# (Testing/Temporary/LastTest.log): GoogleTest's "Skipped" with the message below it, Qt Test's
# "SKIP   :" lines and the "SKIP:" line of a test script.
#
# Usage: skip-report.sh LOG [PACKAGE...]
#
# A test that skips for want of a Debian package names it in its reason, as "(Debian package
# NAME)" or "(Debian packages NAME, NAME and NAME)". With CI set, a skip that names one of the
# PACKAGEs (those the test command installs itself) fails the report: on a fresh machine that
# test has what it needs, so its skip hides a fault.
set -euo pipefail
log=$1
shift

skips=$(awk '
    /^[0-9]+\/[0-9]+ Test: / { test = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", test); next }
    gtestReason {
        gtestReason = 0
        print test ": " ($0 ~ /^\[  SKIPPED \]/ ? "(no reason given)" : $0)
        next
    }
    /: Skipped$/ { gtestReason = 1; next }
    /^SKIP   : / { reason = $0; sub(/^SKIP   : /, "", reason); print test ": " reason; next }
    /^SKIP: / { reason = $0; sub(/^SKIP: /, "", reason); print test ": " reason; next }
' "$log")

if [ -z "$skips" ]; then
    echo "Skipped tests: none"
    exit 0
fi
echo "Skipped tests ($(wc -l <<<"$skips")):"
sed 's/^/  /' <<<"$skips"

[ -n "${CI:-}" ] || exit 0
status=0
while IFS= read -r skip; do
    named=$(grep -oE 'Debian packages? [^)]*' <<<"$skip" | sed -E 's/^Debian packages? //; s/ and /,/g' |
        tr ',/ ' '\n\n\n' | grep -v '^$' || true)
    for name in $named; do
        for package in "$@"; do
            if [ "$name" = "$package" ]; then
                echo "Fails in CI: the test command installs $package, yet this test skipped for want of it:"
                echo "  $skip"
                status=1
            fi
        done
    done
done <<<"$skips"
exit $status
