#!/usr/bin/env bash
# NTFS read directly against The Sleuth Kit and against ntfs-3g: qenads-cli scanning an image
# file itself, `fls -r` listing the same image, and qenads-cli scanning the image mounted through
# ntfs-3g, side by side in one hyperfine run. The image (mkntfs, written through ntfs-3g) is made
# once and kept outside the checkout. The hit sets of the direct and the mounted scan must agree,
# and the files with streams must be those fls lists. Prints the times and the ratios against the
# targets (direct at least 4x faster than fls -r and 3x faster than the mount); exit status 0
# when checks and targets are met, 1 when one is missed, 2 when it cannot be measured.
set -euo pipefail

usage() {
    cat <<USAGE
Usage: $0 [--images DIR] [--cli PATH] [--build-dir DIR] [--runs N]

  --images DIR     where the image is kept; made when missing, reused when present
                   (default: \${TMPDIR:-/tmp}/qen-bench-ntfs)
  --cli PATH       the qenads-cli to measure (default: build it in Release in --build-dir)
  --build-dir DIR  build folder for qenads-cli (default: <repo>/build-bench)
  --runs N         timed runs of each command (default 15)
USAGE
}

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
images=${TMPDIR:-/tmp}/qen-bench-ntfs
cli=
build_dir=$repo/build-bench
runs=15
while [ $# -gt 0 ]; do
    case $1 in
        --images) images=$2; shift 2 ;;
        --cli) cli=$2; shift 2 ;;
        --build-dir) build_dir=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        -h|--help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
done

source "$repo/scripts/packages.sh"
ensure_packages python3 ntfs-3g sleuthkit hyperfine fuse3
if [ -z "$cli" ]; then
    ensure_packages "${BUILD_PACKAGES[@]}"
    cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEN_WITH_GUI=OFF >/dev/null
    cmake --build "$build_dir" --target qenads-cli >/dev/null
    cli=$build_dir/cli/qenads-cli
fi
if [ "$(id -u)" -ne 0 ] || [ ! -w /dev/fuse ]; then
    echo "ntfs_direct_benchmark: mounting through ntfs-3g needs root and /dev/fuse" >&2
    exit 2
fi

image=$images/volume.img
mnt=$(mktemp -d "${TMPDIR:-/tmp}/qen-bench-ntfs-mnt.XXXXXX")
work=$(mktemp -d "${TMPDIR:-/tmp}/qen-bench-ntfs.XXXXXX")
cleanup() {
    mountpoint -q "$mnt" && fusermount -u "$mnt"
    rmdir "$mnt"
    rm -rf "$work"
}
trap cleanup EXIT

# 300 folders of 200 files (60,300 entries); every 20th file carries a Zone.Identifier, every
# 500th also a stream of 100 KiB, every 1000th folder-less file a stream of 1 MiB.
make_image() {
    mkdir -p "$images"
    rm -f "$image.part"
    truncate -s 2G "$image.part"
    mkntfs -F -q -f -L Bench "$image.part" >/dev/null 2>&1
    ntfs-3g -o streams_interface=windows,big_writes "$image.part" "$mnt"
    python3 - "$mnt" <<'PY'
import os, sys
root = sys.argv[1]
zone = b"[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://example.org/download\r\n"
big = bytes(range(256)) * 400  # 100 KiB
mib = bytes(range(256)) * 4096
n = 0
for d in range(300):
    folder = os.path.join(root, "d%03d" % d)
    os.mkdir(folder)
    for f in range(200):
        path = os.path.join(folder, "file%03d.txt" % f)
        with open(path, "wb") as out:
            out.write(b"x" * (f % 7))
        if n % 20 == 0:
            with open(path + ":Zone.Identifier", "wb") as out:
                out.write(zone)
        if n % 500 == 0:
            with open(path + ":big", "wb") as out:
                out.write(big)
        if n % 1000 == 0:
            with open(path + ":mib", "wb") as out:
                out.write(mib)
        n += 1
PY
    fusermount -u "$mnt"
    mv "$image.part" "$image"
}
if [ ! -f "$image" ]; then
    echo "Making the image (once; kept in $images) ..."
    make_image
fi
ntfs-3g -o ro "$image" "$mnt"

echo "== Hits"
"$cli" --json "$image" >"$work/direct.json" || [ $? -eq 1 ]
"$cli" --json "$mnt" >"$work/mounted.json" || [ $? -eq 1 ]
fls -r -p "$image" >"$work/fls.txt"
python3 - "$work" "$mnt" <<'PY' || exit 1
import json, os, re, sys
work, mnt = sys.argv[1], sys.argv[2]
def hits(name, key):
    out = set()
    for line in open(os.path.join(work, name), encoding="utf-8"):
        hit = json.loads(line)
        path = key(hit)
        for s in hit["streams"]:
            out.add((path, s["name"], s["size"]))
    return out
direct = hits("direct.json", lambda h: h["pathInVolume"])
mounted = hits("mounted.json", lambda h: h["path"][len(mnt):])
fls = set()
for line in open(os.path.join(work, "fls.txt"), encoding="utf-8", errors="surrogateescape"):
    m = re.match(r"^\S+ \d+-128-\d+:\t(.*)$", line.rstrip("\n"))
    if m and ":" in m.group(1).rsplit("/", 1)[-1] and not m.group(1).startswith("$"):
        path, stream = m.group(1).rsplit(":", 1)
        fls.add(("/" + path, stream))
print("direct: %d streams, mounted: %d, fls -r: %d" % (len(direct), len(mounted), len(fls)))
ok = True
if direct != mounted:
    ok = False
    print("direct and mounted differ:", sorted(direct ^ mounted)[:10])
if {(p, s) for p, s, _ in direct} != fls:
    ok = False
    print("direct and fls differ:", sorted({(p, s) for p, s, _ in direct} ^ fls)[:10])
if any(size is None for _, _, size in mounted):
    ok = False
    print("the mounted scan left sizes unknown")
print("hit sets agree" if ok else "HIT SETS DIFFER")
sys.exit(0 if ok else 1)
PY

echo
# The listing is timed as fls gives it: without reading any stream (--json reads each hit's
# Zone.Identifier for its origin).
echo "== Timings (warm cache, $runs runs each; text output)"
hyperfine --style basic --warmup 3 --runs "$runs" -N --export-json "$work/times.json" \
    -n direct "$cli $image" \
    -n "fls -r" "fls -r $image" \
    -n mounted "$cli $mnt" >/dev/null 2>"$work/hyperfine.err" || {
    cat "$work/hyperfine.err" >&2
    exit 2
}
python3 - "$work/times.json" <<'PY'
import json, statistics, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
def median(name):
    return statistics.median(results[name]["times"])
for name in ("direct", "fls -r", "mounted"):
    r = results[name]
    print("%-8s median %.3f s  (min %.3f, max %.3f, user %.3f, system %.3f)" % (
        name, median(name), min(r["times"]), max(r["times"]), r["user"], r["system"]))
fls = median("fls -r") / median("direct")
mounted = median("mounted") / median("direct")
print("fls -r / direct:  %.1fx (target >= 4)" % fls)
print("mounted / direct: %.1fx (target >= 3)" % mounted)
sys.exit(0 if fls >= 4 and mounted >= 3 else 1)
PY
