#!/usr/bin/env python3
"""The CSV and JSON output read back by Python's csv and json modules, compared with what Python
itself sees in the tree (names, sizes, attributes). Exit 77 when the temporary folder's file
system takes no user. attributes.

Usage: export_readback.py QENADS_CLI
"""
import csv
import io
import json
import os
import re
import subprocess
import sys
import tempfile

ZONE = b"[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://dl.example.org/x\r\n"


def run(cli, *args):
    result = subprocess.run([cli, *args], capture_output=True, env={**os.environ, "TZ": "UTC"})
    if result.returncode != 0:
        sys.exit(f"qenads-cli {' '.join(args)} ended with {result.returncode}: {result.stderr!r}")
    return result.stdout


def build_tree(root):
    """Files with names a CSV writer must quote, and their streams, by path."""
    names = ["plain.txt", "comma, and \"quote\".txt", "line\nbreak", "Ümlaut € ß.txt", "=SUM(1).csv",
             "a;=2+3;"]
    streams = {}
    for i, name in enumerate(names):
        path = os.path.join(root, name)
        with open(path, "wb") as f:
            f.write(b"x" * (i + 1))
        os.setxattr(path, "user.Zone.Identifier", ZONE)
        os.setxattr(path, "user.note, \"quoted\"", b"12345")
        os.setxattr(path, "user.x;=cmd|' /C calc'!A0;", b"123")
        streams[path] = {"Zone.Identifier": len(ZONE), "note, \"quoted\"": 5, "x;=cmd|' /C calc'!A0;": 3}
    folder = os.path.join(root, "folder")
    os.mkdir(folder)
    os.setxattr(folder, "user.on folder", b"abc")
    streams[folder + "/"] = {"on folder": 3}
    return streams


FORMULA_STARTS = "=+-@\t\r"


def unguarded(text):
    """The text without the apostrophes that guard the parts a spreadsheet could take for formulas."""
    return re.sub(r"(^|[,;])(\"*)'(?=[=+\-@\t\r])", r"\1\2", text)


def check_csv(cli, root, streams):
    data = run(cli, "--csv", root)
    if not data.startswith(b"\xef\xbb\xbf"):
        sys.exit("the CSV does not start with a UTF-8 byte-order mark")
    text = data.decode("utf-8-sig")
    rows = list(csv.reader(io.StringIO(text, newline="")))
    if data.count(b"\r\n") != len(rows) or not data.endswith(b"\r\n"):
        sys.exit("every row must end in CR LF (no name here holds a CR)")
    header, rows = rows[0], rows[1:]
    if header != ["Pfad", "Datum", "Größe", "Attribute", "Stream", "Streamgröße", "Zone"]:
        sys.exit(f"header: {header}")
    found = {}
    for path, date, size, attributes, stream, stream_size, zone in rows:
        if len(date) != 16 or date[4] != "-" or date[13] != ":":
            sys.exit(f"date {date!r} is not YYYY-MM-DD hh:mm")
        path, stream = unguarded(path), unguarded(stream)
        is_folder = path.endswith("/")
        if int(size) != (0 if is_folder else os.lstat(path).st_size):
            sys.exit(f"size of {path!r}: {size}")
        expected_zone = "" if is_folder else "3"
        if zone != expected_zone:
            sys.exit(f"zone of {path!r}: {zone!r}")
        found.setdefault(path, {})[stream] = int(stream_size)
    if found != streams:
        sys.exit(f"CSV rows differ:\n{found}\n{streams}")
    # Spreadsheets set up for German split rows at ";": no cell they make may start a formula.
    for row in csv.reader(io.StringIO(text, newline=""), delimiter=";"):
        for cell in row:
            if cell and cell[0] in FORMULA_STARTS:
                sys.exit(f"split at ';', a cell starts a formula: {cell!r} in {row!r}")


def check_json(cli, root, streams):
    found = {}
    for line in run(cli, "--json", root).decode("utf-8").splitlines():
        entry = json.loads(line)
        found[entry["path"]] = {s["name"]: s["size"] for s in entry["streams"]}
        origin = entry.get("origin")
        if entry["isFolder"]:
            if origin is not None:
                sys.exit(f"a folder without marks has an origin: {line}")
        elif origin != {"zoneId": 3, "zone": "Internet", "hostUrl": "https://dl.example.org/x",
                        "referrerUrl": None}:
            sys.exit(f"origin: {line}")
    if found != streams:
        sys.exit(f"JSON entries differ:\n{found}\n{streams}")


def main():
    cli = sys.argv[1]
    with tempfile.TemporaryDirectory() as root:
        try:
            os.setxattr(root, "user.probe", b"1")
        except OSError as e:
            print(f"skipped: the temporary folder takes no user. attributes ({e})")
            return 77
        os.removexattr(root, "user.probe")
        tree = os.path.join(root, "tree")
        os.mkdir(tree)
        streams = build_tree(tree)
        check_csv(cli, tree, streams)
        check_json(cli, tree, streams)
    print("CSV and JSON read back as written")
    return 0


if __name__ == "__main__":
    sys.exit(main())
