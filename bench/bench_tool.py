#!/usr/bin/env python3
"""Measuring helper for scan_benchmark.sh: hit check against a manifest, interleaved timing,
system-call counts from an strace log, the long-path chain, and peak memory.

Each subcommand prints a readable block of the report; the exit status says whether the
figures meet the targets (1 = missed or wrong, 2 = could not measure).
"""
import argparse
import json
import os
import re
import shlex
import statistics
import subprocess
import sys
import time


def fail(msg):
    print("ERROR: " + msg, file=sys.stderr)
    sys.exit(2)


def fs_bytes(text):
    """The CLI writes bytes that are not UTF-8 as lone surrogates (\\udcXX); turn them back."""
    return text.encode("utf-8", "surrogateescape")


# ---------------------------------------------------------------- verify

def stream_key(stream):
    """rawName ":NAME:$DATA" is the attribute user.NAME."""
    raw = stream["rawName"]
    m = re.fullmatch(r":(.*):\$DATA", raw, re.S)
    name = m.group(1) if m else raw
    return "user.%s=%d" % (name, stream["size"])


def shown(path):
    text = os.fsdecode(path)
    if len(text) <= 160:
        return text
    return "%s...%s (%d bytes)" % (text[:50], text[-70:], len(path))


def load_manifest(path):
    expected = {}
    with open(path, "rb") as fh:
        for line in fh:
            fields = line.rstrip(b"\n").split(b"\t")
            expected[fields[0]] = (fields[1].decode(), tuple(sorted(f.decode() for f in fields[2:])))
    return expected


def hits_from_json(path):
    got = {}
    with open(path, encoding="utf-8", errors="surrogateescape") as fh:
        for n, line in enumerate(fh, 1):
            try:
                entry = json.loads(line)
            except ValueError as e:
                fail("%s line %d is not JSON: %s" % (path, n, e))
            p = fs_bytes(entry["path"])
            if len(p) > 1:
                p = p.rstrip(b"/")
            size = "DIR" if entry["isFolder"] else str(entry["size"])
            got[p] = (size, tuple(sorted(stream_key(s) for s in entry["streams"])))
    return got


def cmd_verify(a):
    expected = load_manifest(a.manifest)
    got = hits_from_json(a.json)
    if a.ignore_root:
        got.pop(os.fsencode(os.path.abspath(a.ignore_root)).rstrip(b"/"), None)
    missing = sorted(set(expected) - set(got))
    extra = sorted(set(got) - set(expected))
    wrong = sorted(p for p in set(expected) & set(got) if expected[p] != got[p])
    ok = not (missing or extra or wrong)
    print("  %-6s expected %d hits, qenads-cli %d: missing %d, extra %d, different %d -> %s"
          % (a.label, len(expected), len(got), len(missing), len(extra), len(wrong),
             "OK" if ok else "MISMATCH"))
    for title, paths, show in (("missing", missing, lambda p: expected[p]),
                               ("extra", extra, lambda p: got[p]),
                               ("different", wrong, lambda p: "expected %s, got %s" % (expected[p], got[p]))):
        for p in paths[:a.show]:
            print("    %s: %s  %s" % (title, shown(p), show(p)))
        if len(paths) > a.show:
            print("    ... %d more %s" % (len(paths) - a.show, title))
    sys.exit(0 if ok else 1)


# ---------------------------------------------------------------- timing

def run_once(argv):
    """Wall time (perf_counter around fork..wait) and CPU time (user+sys from wait4)."""
    t0 = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, ru = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - t0
    proc.returncode = os.waitstatus_to_exitcode(status)
    return wall, ru.ru_utime + ru.ru_stime, proc.returncode


def parse_targets(specs):
    """LABEL_A/LABEL_B<=X or LABEL_A/LABEL_B>=X"""
    out = []
    for s in specs:
        m = re.fullmatch(r"(.+)/(.+?)(<=|>=)([0-9.]+)", s)
        if not m:
            fail("bad target %r" % s)
        out.append((m.group(1), m.group(2), m.group(3), float(m.group(4))))
    return out


def prepare(command):
    """Runs the untimed preparation of a round (dropping the page cache, say)."""
    if command and subprocess.run(command, shell=True).returncode != 0:
        fail("preparation failed: " + command)


def cmd_time(a):
    cmds = []
    for label, line in a.cmd:
        cmds.append((label, shlex.split(line)))
    labels = [c[0] for c in cmds]
    walls = {l: [] for l in labels}
    cpus = {l: [] for l in labels}
    n = len(cmds)
    for r in range(a.warmup + a.rounds):
        # rotate the order each round, so no command always follows the same one
        order = cmds[r % n:] + cmds[:r % n]
        for label, argv in order:
            prepare(a.prepare)
            wall, cpu, rc = run_once(argv)
            if rc != 0:
                fail("%s exited with %d: %s" % (label, rc, shlex.join(argv)))
            if r >= a.warmup:
                walls[label].append(wall)
                cpus[label].append(cpu)
    med = {l: statistics.median(walls[l]) for l in labels}
    medcpu = {l: statistics.median(cpus[l]) for l in labels}
    base = labels[0]
    print("  %s: %s" % (a.title, a.subtitle) if a.subtitle else "  " + a.title)
    print("  %d interleaved rounds after %d warm-up rounds; medians" % (a.rounds, a.warmup))
    print("    %-26s %10s %8s %10s %8s %16s" % ("command", "wall ms", "/" + base, "cpu ms", "/" + base,
                                               "wall min..max ms"))
    for l in labels:
        print("    %-26s %10.1f %8.2f %10.1f %8.2f %7.1f..%-8.1f"
              % (l, med[l] * 1e3, med[l] / med[base], medcpu[l] * 1e3, medcpu[l] / medcpu[base],
                 min(walls[l]) * 1e3, max(walls[l]) * 1e3))
    missed = 0
    for num, den, op, limit in parse_targets(a.target):
        if num not in med or den not in med:
            fail("target names an unknown command: %s/%s" % (num, den))
        ratio = med[num] / med[den]
        ratio_cpu = medcpu[num] / medcpu[den]
        ok = ratio <= limit if op == "<=" else ratio >= limit
        missed += not ok
        print("    ratio %-34s %6.2f  (target %s %.2f) %-6s  cpu-time ratio %.2f"
              % (num + " / " + den, ratio, op, limit, "MET" if ok else "MISSED", ratio_cpu))
    sys.exit(1 if missed else 0)


# ---------------------------------------------------------------- system calls

# strace 6.1 does not know the *xattrat calls (Linux 6.13) and prints them by number (x86-64).
UNKNOWN_SYSCALLS = {"syscall_0x1d0": "getxattrat", "syscall_0x1d1": "listxattrat",
                    "syscall_0x1d2": "setxattrat", "syscall_0x1d3": "removexattrat"}
LINE = re.compile(r"^(?:\[pid\s+)?\d+\]?\s+(?:<\.\.\. )?([a-z_0-9]+)[( ]")


def count_syscalls(path):
    counts = {}
    with open(path, errors="replace") as fh:
        for line in fh:
            if "resumed>" in line:          # second half of an interrupted call: counted already
                continue
            m = LINE.match(line)
            if not m:
                continue                     # signals, exits
            name = UNKNOWN_SYSCALLS.get(m.group(1), m.group(1))
            counts[name] = counts.get(name, 0) + 1
    return counts


def cmd_syscalls(a):
    columns = []
    for item in a.log:
        label, path = item.split("=", 1)
        columns.append((label, count_syscalls(path)))
    first = columns[0][1]
    order = lambda n: (-first.get(n, 0), -max(c.get(n, 0) for _, c in columns), n)
    shown = {n for _, c in columns for n in sorted(c, key=lambda n: -c[n])[:a.top]}
    names = sorted(shown, key=order) + sorted({n for _, c in columns for n in c} - shown, key=order)
    a.top = len(shown)
    print("  %s (%d entries): system calls per entry" % (a.title, a.entries))
    print("    %-16s" % "syscall" + "".join("%24s" % l for l, _ in columns))
    for name in names[:a.top]:
        row = "".join("%14d = %7.3f" % (c.get(name, 0), c.get(name, 0) / a.entries) for _, c in columns)
        print("    %-16s%s" % (name, row))
    rest = names[a.top:]
    if rest:
        row = "".join("%14d = %7.3f" % (sum(c.get(n, 0) for n in rest), sum(c.get(n, 0) for n in rest) / a.entries)
                      for _, c in columns)
        print("    %-16s%s" % ("(%d others)" % len(rest), row))
    row = "".join("%14d = %7.3f" % (sum(c.values()), sum(c.values()) / a.entries) for _, c in columns)
    print("    %-16s%s" % ("total", row))


# ---------------------------------------------------------------- long path

def cmd_longpath(a):
    """A chain of LEVELS folders named NAME, a file with a Zone.Identifier at the bottom.
    Made with paths relative to the open folder: the full path is beyond what mkdir(2) takes."""
    root = os.path.abspath(a.root)
    if os.path.lexists(root):
        subprocess.run(["rm", "-rf", "--one-file-system", root], check=True)
    os.mkdir(root)
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for _ in range(a.levels):
            os.mkdir(a.name, dir_fd=fd)
            nfd = os.open(a.name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = nfd
        ffd = os.open("bottom.dat", os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644, dir_fd=fd)
        try:
            os.write(ffd, b"x" * 10)
            os.setxattr(ffd, "user.Zone.Identifier", b"[ZoneTransfer]\r\nZoneId=3\r\n")
        finally:
            os.close(ffd)
    finally:
        os.close(fd)
    bottom = os.path.join(root, *([a.name] * a.levels), "bottom.dat")
    print(bottom)


def cmd_longcheck(a):
    bottom = fs_bytes(a.bottom)
    got = hits_from_json(a.json)
    hit = got.get(bottom)
    ok = hit == ("10", ("user.Zone.Identifier=26",))
    print("  bottom file: a path of %d bytes (PATH_MAX is 4096)" % len(bottom))
    print("  qenads-cli: %d hits; bottom file %s %s" % (len(got), "FOUND" if hit else "NOT FOUND",
                                                        hit if hit else ""))
    sys.exit(0 if ok else 1)


# ---------------------------------------------------------------- memory

def peak_rss(cli, root, runs, extra=()):
    """Median peak RSS in KiB of `cli [extra] root` over `runs` runs."""
    samples = []
    for _ in range(runs):
        r = subprocess.run(["/usr/bin/time", "-f", "%M", cli, *extra, root], stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
        if r.returncode not in (0, 1):
            fail("qenads-cli %s exited with %d" % (root, r.returncode))
        samples.append(int(r.stderr.strip().splitlines()[-1]))
    return statistics.median(samples)


def cmd_memory(a):
    """Median peak RSS (KiB, as /usr/bin/time %M) of the scanner on each tree."""
    rows, roots = [], {}
    for item in a.tree:
        label, rest = item.split("=", 1)
        root, entries, hits = rest.rsplit("=", 2)
        roots[label] = root
        rows.append((label, int(entries), int(hits), peak_rss(a.cli, root, a.runs)))
    print("  peak RSS of qenads-cli (median of %d runs, /usr/bin/time %%M)" % a.runs)
    print("    %-28s %9s %8s %12s" % ("tree", "entries", "hits", "max RSS KiB"))
    for label, entries, hits, rss in rows:
        print("    %-28s %9d %8d %12d" % (label, entries, hits, rss))
    by = {r[0]: r for r in rows}
    verdict = 0
    if a.entries_pair:
        small, big = (by[x] for x in a.entries_pair.split(","))
        d = big[3] - small[3]
        per = d * 1024 / max(1, big[1] - small[1])
        print("    entries x%.0f at %d hits: RSS %+d KiB (%.2f bytes per extra entry walked)"
              % (big[1] / small[1], big[2], d, per))
        verdict |= per > a.max_bytes_per_entry
    if a.hits_pair:
        few, many = (by[x] for x in a.hits_pair.split(","))
        d = many[3] - few[3]
        print("    hits %d -> %d at %d entries: RSS %+d KiB (%.0f bytes per extra hit)"
              % (few[2], many[2], many[1], d, d * 1024 / max(1, many[2] - few[2])))
    print("    grows with hits, not with entries walked: %s"
          % ("YES" if not verdict else "NO (RSS rises with entries)"))
    if a.threads_tree:
        root = roots[a.threads_tree]
        few, many = (int(n) for n in a.threads_pair.split(","))
        rss = {n: peak_rss(a.cli, root, a.runs, ("--threads", str(n))) for n in (few, many)}
        per = (rss[many] - rss[few]) / max(1, many - few)
        ok = per <= a.max_kib_per_thread
        print("    threads %d -> %d on %s: RSS %d -> %d KiB (%+.0f KiB per extra thread, at most %d) -> %s"
              % (few, many, a.threads_tree, rss[few], rss[many], per, a.max_kib_per_thread,
                 "OK" if ok else "TOO MUCH"))
        verdict |= not ok
    sys.exit(verdict)


# ---------------------------------------------------------------- sort

def cmd_sort(a):
    """store_benchmark's sort of a million entries by each column; the name column has a limit."""
    r = subprocess.run([a.benchmark, "--benchmark_format=json"], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, text=True)
    if r.returncode != 0:
        fail("store_benchmark exited with %d" % r.returncode)
    results = json.loads(r.stdout)["benchmarks"]
    print("  sorting 1,000,000 entries (store_benchmark, mean of its iterations)")
    verdict = 0
    for b in results:
        ms = b["real_time"] if b.get("time_unit") == "ms" else b["real_time"] / 1e6
        column = b.get("label", b["name"])
        line = "    %-12s %8.0f ms" % (column, ms)
        if column == "name":
            ok = ms <= a.max_name_ms
            line += "   (target <= %d ms) %s" % (a.max_name_ms, "MET" if ok else "MISSED")
            verdict |= not ok
        print(line)
    sys.exit(verdict)


def main():
    p = argparse.ArgumentParser(description=__doc__)
    sub = p.add_subparsers(dest="what", required=True)

    s = sub.add_parser("verify", help="qenads-cli --json output against a gen_tree manifest")
    s.add_argument("manifest")
    s.add_argument("json")
    s.add_argument("--label", default="")
    s.add_argument("--ignore-root", help="the scanned root (never in the manifest)")
    s.add_argument("--show", type=int, default=5)
    s.set_defaults(fn=cmd_verify)

    s = sub.add_parser("time", help="interleaved timing, medians, ratios against targets")
    s.add_argument("--title", required=True)
    s.add_argument("--subtitle", default="")
    s.add_argument("--rounds", type=int, default=15)
    s.add_argument("--warmup", type=int, default=3)
    s.add_argument("--cmd", nargs=2, action="append", metavar=("LABEL", "COMMAND"), required=True,
                   help="the first command is the base of the ratios")
    s.add_argument("--target", action="append", default=[], help="A/B<=X or A/B>=X on wall medians")
    s.add_argument("--prepare", help="shell command run before each timed run, untimed")
    s.set_defaults(fn=cmd_time)

    s = sub.add_parser("syscalls", help="system calls per entry from strace -f -o logs")
    s.add_argument("--title", required=True)
    s.add_argument("--entries", type=int, required=True)
    s.add_argument("--top", type=int, default=7, help="the most frequent calls of each column")
    s.add_argument("log", nargs="+", help="LABEL=STRACE_LOG")
    s.set_defaults(fn=cmd_syscalls)

    s = sub.add_parser("longpath", help="make a chain whose full path exceeds PATH_MAX")
    s.add_argument("root")
    s.add_argument("--levels", type=int, default=300)
    s.add_argument("--name", default="abcdefghijklmnopqrst")
    s.set_defaults(fn=cmd_longpath)

    s = sub.add_parser("longcheck", help="did the scan find the file at the bottom of the chain")
    s.add_argument("bottom")
    s.add_argument("json")
    s.set_defaults(fn=cmd_longcheck)

    s = sub.add_parser("memory", help="peak RSS on several trees")
    s.add_argument("--cli", required=True)
    s.add_argument("--runs", type=int, default=3)
    s.add_argument("--entries-pair", help="LABEL_SMALL,LABEL_BIG: same hits, different entries")
    s.add_argument("--hits-pair", help="LABEL_FEW,LABEL_MANY: same entries, different hits")
    s.add_argument("--max-bytes-per-entry", type=float, default=4.0,
                   help="more RSS per extra entry walked than this counts as growing with entries")
    s.add_argument("--threads-tree", help="LABEL of the tree on which to compare thread counts")
    s.add_argument("--threads-pair", default="1,8", help="FEW,MANY threads")
    s.add_argument("--max-kib-per-thread", type=int, default=1024,
                   help="more RSS per extra thread than this is more than a fixed buffer each")
    s.add_argument("tree", nargs="+", help="LABEL=ROOT=ENTRIES=HITS")
    s.set_defaults(fn=cmd_memory)

    s = sub.add_parser("sort", help="store_benchmark's sorts against the limit for the name column")
    s.add_argument("benchmark", help="the store_benchmark program")
    s.add_argument("--max-name-ms", type=int, default=500)
    s.set_defaults(fn=cmd_sort)

    a = p.parse_args()
    a.fn(a)


if __name__ == "__main__":
    main()
