#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ (every library instrumented,
# AddressSanitizer and UndefinedBehaviorSanitizer on) and runs each for a bounded time,
# FUZZ_SECONDS (30 by default), from its seeds in fuzz/corpus/NAME/. New inputs go to
# build-fuzz/corpus/NAME/, never into the repository. A crash, a sanitizer report or a failed
# check ends the script with an error; the input that caused it is kept in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" clang-14 libclang-rt-14-dev

seconds="${FUZZ_SECONDS:-30}"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DQEN_FUZZ=ON -DQEN_WITH_GUI=OFF -DQEN_WITH_TESTS=OFF
cmake --build build-fuzz

mkdir -p build-fuzz/artifacts
failed=()
while read -r name; do
    [ -n "$name" ] || continue
    mkdir -p "build-fuzz/corpus/$name"
    log="build-fuzz/$name.log"
    if "build-fuzz/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/artifacts/$name-" "build-fuzz/corpus/$name" "fuzz/corpus/$name" >"$log" 2>&1; then
        echo "$name: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs in $seconds s"
    else
        cat "$log" >&2
        failed+=("$name")
    fi
done < build-fuzz/fuzz/fuzzers.txt
if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzz targets failed: ${failed[*]} (inputs kept in build-fuzz/artifacts/)" >&2
    exit 1
fi
