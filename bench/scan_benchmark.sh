#!/usr/bin/env bash
# Scan benchmark of qenads-cli against the baseline scanners in ../shared/bench/: correctness
# against the generator's manifest, interleaved warm-cache timings on the wide and the deep tree,
# a path beyond PATH_MAX, system calls per entry, and peak memory against hits and entries.
# Prints a report; exit status 0 when every check and target is met, 1 when one is missed.
set -euo pipefail

usage() {
    cat <<EOF
Usage: $0 [--trees DIR] [--cli PATH] [--build-dir DIR] [--rounds N] [--warmup N] [--cold-rounds N]
       [--skip-memory] [--skip-cold] [--skip-ntfs]

  --trees DIR      where the test trees live; made when missing, reused when present
                   (default: \${TMPDIR:-/tmp}/qen-bench-trees)
  --cli PATH       the qenads-cli to measure (default: build it in Release in --build-dir)
  --build-dir DIR  build folder for qenads-cli and store_benchmark (default: <repo>/build-bench)
  --rounds N       timed rounds per tree, each running every command once (default 15)
  --warmup N       untimed rounds before them (default 3)
  --cold-rounds N  timed rounds on a cold cache (default 5; root only)
  --skip-memory    leave out the peak-memory part (it needs three more wide trees)
  --skip-cold      leave out the cold-cache timings
  --skip-ntfs      leave out the NTFS volume through ntfs-3g
EOF
}

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
trees=${TMPDIR:-/tmp}/qen-bench-trees
cli=
build_dir=$repo/build-bench
rounds=15
warmup=3
cold_rounds=5
memory=1
cold=1
ntfs=1
while [ $# -gt 0 ]; do
    case $1 in
        --trees) trees=$2; shift 2 ;;
        --cli) cli=$2; shift 2 ;;
        --build-dir) build_dir=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --warmup) warmup=$2; shift 2 ;;
        --cold-rounds) cold_rounds=$2; shift 2 ;;
        --skip-memory) memory=0; shift ;;
        --skip-cold) cold=0; shift ;;
        --skip-ntfs) ntfs=0; shift ;;
        -h|--help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
done

# The baselines are kept beside the clone (shared/ next to the repository), not in it.
tools=${QEN_SHARED_BENCH:-$repo/../shared/bench}
for f in gen_tree.py xscan.c xscan_at.c; do
    if [ ! -f "$tools/$f" ]; then
        echo "scan_benchmark: $tools/$f is missing; the baseline tools are expected in shared/bench/" \
             "beside the repository (or set QEN_SHARED_BENCH to their folder)" >&2
        exit 2
    fi
done
tools=$(cd "$tools" && pwd)

source "$repo/scripts/packages.sh"
ensure_packages python3 gcc libc6-dev strace attr time
[ -n "$cli" ] || ensure_packages "${BUILD_PACKAGES[@]}" libbenchmark-dev

work=$(mktemp -d "${TMPDIR:-/tmp}/qen-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
tool() { python3 "$here/bench_tool.py" "$@"; }
failed=()
check() {  # check NAME COMMAND...: runs a measuring step, remembers a miss, goes on
    local name=$1 rc=0; shift
    "$@" || rc=$?
    [ $rc -eq 0 ] && return 0
    [ $rc -eq 1 ] || { echo "scan_benchmark: $name could not be measured" >&2; exit $rc; }
    failed+=("$name")
}
section() { printf '\n== %s\n' "$*"; }

# ---------------------------------------------------------------- tools and trees
sorter=
if [ -z "$cli" ]; then
    echo "Building qenads-cli and store_benchmark (Release) in $build_dir ..."
    cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEN_WITH_GUI=OFF \
        -DQEN_WITH_TESTS=OFF >/dev/null
    cmake --build "$build_dir" --target qenads-cli >/dev/null
    cmake --build "$build_dir" --target store_benchmark >/dev/null 2>&1 && sorter=$build_dir/bench/store_benchmark
    cli=$build_dir/cli/qenads-cli
fi
[ -x "$cli" ] || { echo "scan_benchmark: $cli is not an executable" >&2; exit 2; }
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")
gcc -O2 -o "$work/xscan" "$tools/xscan.c"
gcc -O2 -pthread -o "$work/xscan_at" "$tools/xscan_at.c"

mkdir -p "$trees"
trees=$(cd "$trees" && pwd)
# tree NAME KIND [generator options]: makes $trees/NAME unless it was made with the same options
tree() {
    local name=$1 kind=$2; shift 2
    local root=$trees/$name info=$trees/$name.gen.txt
    local want="gen_tree.py $kind --seed 42 $*"
    if [ -d "$root" ] && [ -f "$root.manifest.tsv" ] && [ -f "$info" ] && [ "$(head -n1 "$info")" = "$want" ]; then
        return 0
    fi
    echo "Generating $root ($want) ..."
    local out
    out=$(python3 "$tools/gen_tree.py" "$kind" "$root" --seed 42 --force "$@")
    printf '%s\n%s\n' "$want" "$out" > "$info"
}
entries_of() { grep -o '[0-9]* entries' "$trees/$1.gen.txt" | cut -d' ' -f1; }
hits_of() { grep -o '; [0-9]* hits' "$trees/$1.gen.txt" | tr -dc 0-9; }

tree wide wide
tree deep deep

section "Machine"
echo "  kernel $(uname -r), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at start"
echo "  qenads-cli: $cli"
"$work/xscan_at" -v -m at "$trees/deep" 2>&1 >/dev/null | sed 's/^/  xscan_at: /'
for t in wide deep; do
    echo "  $t tree: $(tail -n1 "$trees/$t.gen.txt" | sed 's/; manifest.*//')"
done

# ---------------------------------------------------------------- 1. correctness
section "1. Hits against the manifest (qenads-cli --json), the same output with any number of threads"
for t in wide deep; do
    rc=0; "$cli" --json "$trees/$t" > "$work/$t.json" 2>"$work/$t.err" || rc=$?
    [ $rc -eq 0 ] || { echo "  qenads-cli $t exited with $rc: $(tail -n2 "$work/$t.err")"; failed+=("hits $t"); }
    check "hits $t" tool verify "$trees/$t.manifest.tsv" "$work/$t.json" --label "$t" --ignore-root "$trees/$t"
    "$cli" --threads 1 "$trees/$t" > "$work/$t.1.out" 2>&1 || true
    for n in 2 8 ""; do
        if "$cli" ${n:+--threads $n} "$trees/$t" 2>&1 | cmp -s - "$work/$t.1.out"; then
            echo "  $t: output and summary with ${n:-the chosen number of} threads the same as with 1"
        else
            echo "  $t: output with ${n:-the chosen number of} threads DIFFERS from 1 thread"; failed+=("threads $t $n")
        fi
    done
done

# ---------------------------------------------------------------- 2. timing
q() { printf '%q ' "$@"; }
# timing TITLE ROOT ENTRIES ROUNDS WARMUP [tool time options]: the scanners on one tree, interleaved
timing() {
    local title=$1 root=$2 entries=$3 n=$4 w=$5; shift 5
    check "$title" tool time --title "$title" --subtitle "$entries entries" --rounds "$n" --warmup "$w" \
        --cmd xscan "$(q "$work/xscan" "$root")" \
        --cmd 'xscan_at -b 512 -j1' "$(q "$work/xscan_at" -b 512 -j1 "$root")" \
        --cmd 'xscan_at -b 512 -j2' "$(q "$work/xscan_at" -b 512 -j2 "$root")" \
        --cmd 'xscan_at -b 512 -j8' "$(q "$work/xscan_at" -b 512 -j8 "$root")" \
        --cmd getfattr "$(q getfattr -R -d -m '^user\.' "$root")" \
        --cmd 'qenads-cli --threads 1' "$(q "$cli" --threads 1 "$root")" \
        --cmd qenads-cli "$(q "$cli" "$root")" \
        "$@"
}
section "2. Warm-cache timings (wall and CPU time of each run; the targets are on wall time)"
echo "  qenads-cli without --threads uses 2 threads per processor: $((2 * $(nproc))) here"
timing "wide tree, warm" "$trees/wide" "$(entries_of wide)" "$rounds" "$warmup" \
    --target 'qenads-cli/xscan<=0.50' --target 'getfattr/qenads-cli>=1.2'
timing "deep tree, warm" "$trees/deep" "$(entries_of deep)" "$rounds" "$warmup" \
    --target 'qenads-cli/xscan<=0.11' --target 'getfattr/qenads-cli>=12'

section "2b. Cold-cache timings: the page cache is dropped before every run"
if [ $cold -eq 0 ]; then
    echo "  left out (--skip-cold)"
elif [ "$(id -u)" -ne 0 ] || [ ! -w /proc/sys/vm/drop_caches ]; then
    echo "  left out: dropping the page cache needs root (/proc/sys/vm/drop_caches)"
else
    timing "wide tree, cold" "$trees/wide" "$(entries_of wide)" "$cold_rounds" 1 \
        --prepare 'sync; echo 3 > /proc/sys/vm/drop_caches' --target 'qenads-cli/xscan<=0.60'
fi

section "2c. A real NTFS volume through ntfs-3g (FUSE), warm"
ntfs_note() { echo "  left out: $*"; }
if [ $ntfs -eq 0 ]; then
    ntfs_note "--skip-ntfs"
elif [ "$(id -u)" -ne 0 ] || [ ! -w /dev/fuse ]; then
    ntfs_note "mounting an NTFS image with ntfs-3g needs root and /dev/fuse"
elif ! ensure_packages ntfs-3g fuse3 >/dev/null; then
    ntfs_note "ntfs-3g could not be installed"
else
    # The volume stays in the trees folder; it is mounted at the same place every time, so its
    # manifest's paths stay right.
    image=$trees/ntfs.img mnt=$trees/ntfs-mnt
    want="gen_tree.py wide --seed 42 --dirs 200, on ntfs-3g"
    mkdir -p "$mnt"
    if [ ! -f "$image" ] || [ "$(head -n1 "$trees/ntfs.gen.txt" 2>/dev/null)" != "$want" ]; then
        echo "  Making $image: an NTFS volume with $want ..."
        rm -f "$image"; truncate -s 4G "$image"  # sparse, as are the tree's files
        mkntfs -F -q -f "$image" >/dev/null 2>&1
        ntfs-3g "$image" "$mnt"
        out=$(python3 "$tools/gen_tree.py" wide "$mnt/wide" --seed 42 --dirs 200 --manifest "$trees/ntfs.manifest.tsv")
        fusermount -u "$mnt"
        printf '%s\n%s\n' "$want" "$out" > "$trees/ntfs.gen.txt"
    fi
    ntfs-3g -o ro "$image" "$mnt"
    trap 'fusermount -u "$mnt" 2>/dev/null; rm -rf "$work"' EXIT
    "$cli" --json "$mnt/wide" > "$work/ntfs.json" 2>/dev/null || true
    check "hits ntfs" tool verify "$trees/ntfs.manifest.tsv" "$work/ntfs.json" --label ntfs --ignore-root "$mnt/wide"
    echo "  ntfs-3g serves one request at a time (one thread): more threads only overlap the kernel's part"
    timing "wide tree of 200 folders on ntfs-3g, warm" "$mnt/wide" "$(entries_of ntfs)" "$rounds" "$warmup"
    fusermount -u "$mnt"
    trap 'rm -rf "$work"' EXIT
fi

# ---------------------------------------------------------------- 3. long path
section "3. Deep folders: a path longer than 4,096 bytes, more levels than open files"
long=$trees/longpath
if [ ! -s "$trees/longpath.bottom" ] || [ ! -d "$long" ]; then
    tool longpath "$long" > "$work/bottom" && mv "$work/bottom" "$trees/longpath.bottom"
fi
bottom=$(cat "$trees/longpath.bottom")
echo "  a chain of 300 folders with 20-character names below $long, a file with a stream at the bottom"
rc=0; "$cli" --json "$long" > "$work/long.json" 2>"$work/long.err" || rc=$?
echo "  qenads-cli exit status $rc$( [ -s "$work/long.err" ] && echo ", stderr: $(grep -v '^$' "$work/long.err" | tail -n1)")"
check "long path" tool longcheck "$bottom" "$work/long.json"
rc=0; "$work/xscan" "$long" > "$work/long.xscan" 2>"$work/long.xscan.err" || rc=$?
echo "  contrast, xscan (full paths): exit $rc, $(grep -c . "$work/long.xscan" || true) hits," \
     "$(grep -c 'File name too long' "$work/long.xscan.err" || true) calls failed with ENAMETOOLONG"

# A walk that holds one open folder per level runs out of descriptors below the usual soft
# limit of 1024 long before any path limit: scan a chain deeper than that under that limit.
tree deep1500 deep --depth 1500
echo "  a chain 1,500 folders deep, scanned with the usual soft limit of 1024 open files:"
rc=0; (ulimit -Sn 1024 2>/dev/null || true; exec "$cli" --json "$trees/deep1500") > "$work/deep1500.json" \
    2>"$work/deep1500.err" || rc=$?
echo "  qenads-cli exit status $rc, stderr: $(grep -v '^$' "$work/deep1500.err" | tail -n2 | paste -sd' ')"
check "1,500 levels under 1024 open files" \
    tool verify "$trees/deep1500.manifest.tsv" "$work/deep1500.json" --label deep1500 --ignore-root "$trees/deep1500" --show 1

# ---------------------------------------------------------------- 4. system calls
section "4. System calls per entry (strace -f -o; strace 6.1 prints listxattrat/getxattrat by number)"
for t in wide deep; do
    strace -f -o "$work/$t.cli.strace" "$cli" "$trees/$t" >/dev/null 2>&1 || true
    strace -f -o "$work/$t.at.strace" "$work/xscan_at" -m at -j1 "$trees/$t" >/dev/null 2>&1 || true
    strace -f -o "$work/$t.xscan.strace" "$work/xscan" "$trees/$t" >/dev/null 2>&1 || true
    tool syscalls --title "$t tree" --entries "$(entries_of "$t")" \
        "qenads-cli=$work/$t.cli.strace" "xscan_at -m at=$work/$t.at.strace" "xscan=$work/$t.xscan.strace"
    rm -f "$work/$t".*.strace
done

# ---------------------------------------------------------------- 5. memory
if [ $memory -eq 1 ]; then
    section "5. Peak memory: grows with hits, not with entries walked"
    tree mem-small-10pct wide --dirs 200 --file-pct 10
    tree mem-wide-0pct wide --file-pct 0 --dir-pct 0
    tree mem-wide-10pct wide --file-pct 10
    tree_arg() { echo "$1=$trees/$2=$(entries_of "$2")=$(hits_of "$2")"; }
    check "memory" tool memory --cli "$cli" --runs 3 \
        --entries-pair small-10pct,wide-1pct --hits-pair wide-0pct,wide-10pct --threads-tree wide-1pct \
        "$(tree_arg small-10pct mem-small-10pct)" "$(tree_arg wide-0pct mem-wide-0pct)" \
        "$(tree_arg wide-1pct wide)" "$(tree_arg wide-10pct mem-wide-10pct)"
fi

# ---------------------------------------------------------------- 6. sorting
section "6. Sorting the result list"
if [ -n "$sorter" ]; then
    check "sort by name" tool sort "$sorter"
else
    echo "  left out: store_benchmark was not built (--cli given, or libbenchmark-dev missing)"
fi

section "Summary"
if [ ${#failed[@]} -eq 0 ]; then
    echo "  every check and target met"
else
    echo "  missed: ${failed[*]}"
    exit 1
fi
