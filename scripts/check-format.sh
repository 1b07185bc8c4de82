#!/usr/bin/env bash
# Fails when a C++ source of the repository does not match .clang-format, and names the files.
# Checks the files git tracks; outside a git checkout (a source archive) every .cpp and .h file.
# Usage: check-format.sh [ROOT]
command -v clang-format >/dev/null || { echo "clang-format is not installed"; exit 2; }
cd "${1:-$(dirname "$0")/..}" || exit 2
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -d '' sources < <(git ls-files -z '*.cpp' '*.h')
else
    mapfile -d '' sources < <(find . -path './build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
fi
[ ${#sources[@]} -gt 0 ] || { echo "no sources found"; exit 2; }
if ! report=$(clang-format --dry-run -Werror "${sources[@]}" 2>&1); then
    unformatted=$(grep -oE '^[^ ]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u)
    # Anything else that stops clang-format (a broken .clang-format) is shown as it is.
    [ -n "$unformatted" ] && sed 's/$/: not formatted (clang-format -i)/' <<<"$unformatted" || echo "$report"
    exit 1
fi
