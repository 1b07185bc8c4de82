#!/usr/bin/env python3
"""Downloads marked by real download tools (curl --xattr, wget --xattr) from a local web server,
then scanned: the origin qenads-cli reports must be the address the tool fetched. Each tool that
is missing is skipped; exit 77 when neither is there or the temporary folder takes no user.
attributes.

Usage: real_download_origin.py QENADS_CLI
"""
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def download_commands(base, target):
    """The tools there are, with what each is expected to mark."""
    url = f"{base}/served.bin?name=a%20b"
    referrer = f"{base}/page.html"
    commands = []
    if shutil.which("curl"):
        commands.append(("curl", ["curl", "-s", "--xattr", "-e", referrer, "-o", target + "-curl", url],
                         target + "-curl", url, referrer))
    if shutil.which("wget"):
        # wget marks the address it fetched; a referrer only when the server sent it there.
        commands.append(("wget", ["wget", "-q", "--xattr", "-O", target + "-wget", url],
                         target + "-wget", url, None))
    return commands


def main():
    cli = sys.argv[1]
    with tempfile.TemporaryDirectory() as root:
        try:
            os.setxattr(root, "user.probe", b"1")
        except OSError as e:
            print(f"skipped: the temporary folder takes no user. attributes ({e})")
            return 77
        served, downloads = os.path.join(root, "served"), os.path.join(root, "downloads")
        os.mkdir(served)
        os.mkdir(downloads)
        with open(os.path.join(served, "served.bin"), "wb") as f:
            f.write(b"payload")
        server = serve(served)
        base = f"http://127.0.0.1:{server.server_address[1]}"
        commands = download_commands(base, os.path.join(downloads, "file"))
        if not commands:
            print("skipped: neither curl nor wget is installed")
            return 77
        expected = {}
        for tool, command, path, url, referrer in commands:
            subprocess.run(command, check=True, timeout=60)
            if "user.xdg.origin.url" not in os.listxattr(path):
                sys.exit(f"{tool} set no user.xdg.origin.url on {path}")
            expected[path] = {"zoneId": None, "zone": None, "hostUrl": url, "referrerUrl": referrer}
        server.shutdown()

        result = subprocess.run([cli, "--json", downloads], capture_output=True, check=True)
        found = {}
        for line in result.stdout.decode("utf-8").splitlines():
            entry = json.loads(line)
            found[entry["path"]] = entry.get("origin")
        if found != expected:
            sys.exit(f"origins differ:\n{found}\n{expected}")
        print("origins of " + ", ".join(c[0] for c in commands) + " downloads as the tools marked them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
