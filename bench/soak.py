#!/usr/bin/env python3
"""Soak: mixed uploads, downloads (whole, ranged, abandoned), ZIPs and
deletions from several clients at once for a bounded time, then the
invariants: every file the server said it saved and nobody deleted is
present and byte-identical, nothing else is in the share, no temporary file
remains, and razorezi's memory is back near where it was after warm-up.

    scripts/netns /usr/bin/python3 bench/soak.py [SECONDS]   (default 600)

RAZOREZI_BIN names the binary (default build-release/razorezi). Exits non-zero
when an invariant fails. Also used, shortened, by the black-box suite.
"""
import hashlib
import io
import json
import os
import pathlib
import random
import socket
import sys
import tempfile
import threading
import time
import urllib.parse
import zipfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from conftest import Razorezi  # noqa: E402
from upload_client import body_of, post_upload, saved_entries  # noqa: E402

PIN = "2468"
WORKERS = 4
WARM_UP_SECONDS = 10
MiB = 1024 * 1024


def digest(data):
    return hashlib.sha256(data).hexdigest()


def rss_kib(pid, field="VmRSS"):
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    return 0


class Ledger:
    """Files the server reported saved and no one has deleted yet."""

    def __init__(self):
        self.lock = threading.Lock()
        self.files = {}  # share-relative path -> sha256
        self.counts = {}

    def add(self, path, sha):
        with self.lock:
            self.files[path] = sha

    def pick(self, count=1):
        with self.lock:
            return random.sample(sorted(self.files.items()), min(count, len(self.files)))

    def claim(self):
        """Takes one file out, for deleting it."""
        with self.lock:
            if not self.files:
                return None
            path = random.choice(sorted(self.files))
            return path, self.files.pop(path)

    def holds(self, path):
        with self.lock:
            return path in self.files

    def count(self, op):
        with self.lock:
            self.counts[op] = self.counts.get(op, 0) + 1


class Soak:
    def __init__(self, server, share):
        self.server = server
        self.share = share
        self.ledger = Ledger()
        self.failures = []
        self.serial = 0
        self.serial_lock = threading.Lock()

    def fail(self, message):
        self.failures.append(message)

    def next_name(self):
        with self.serial_lock:
            self.serial += 1
            return f"soak-{self.serial:05}.bin"

    def op_upload(self):
        files = [(self.next_name(), os.urandom(random.choice([0, 1, 1000, 70_000, 600_000, 2 * MiB])))
                 for _ in range(random.randint(1, 3))]
        reply = post_upload(self.server, body_of(files))
        if reply.status != 200:
            return self.fail(f"upload: {reply.status} {reply.body[:200]!r}")
        saved = saved_entries(reply.body)
        if len(saved) != len(files):
            return self.fail(f"upload saved {saved} for {len(files)} parts")
        for path, (_, content) in zip(saved, files):
            self.ledger.add(path, digest(content))

    def op_download(self):
        for path, sha in self.ledger.pick():
            reply = self.server.get("/dl/" + urllib.parse.quote(path))
            if reply.status == 403 and not self.ledger.holds(path):
                continue  # deleted meanwhile: a missing file is refused like a forbidden one
            if reply.status != 200 or digest(reply.body) != sha:
                self.fail(f"download {path}: {reply.status}, {len(reply.body)} bytes")

    def op_abandon(self):
        for path, _ in self.ledger.pick():
            with socket.create_connection((self.server.host, self.server.port), timeout=30) as sock:
                sock.sendall(f"GET /dl/{urllib.parse.quote(path)} HTTP/1.1\r\nHost: x\r\n\r\n".encode())
                sock.recv(random.choice([1, 4096]))

    def op_zip(self):
        picked = dict(self.ledger.pick(random.randint(1, 5)))
        if not picked:
            return
        query = urllib.parse.urlencode([("paths", path) for path in picked])
        reply = self.server.get("/dl-bulk?" + query)
        if reply.status == 404 and not any(self.ledger.holds(path) for path in picked):
            return
        if reply.status != 200:
            return self.fail(f"zip: {reply.status} {reply.body[:200]!r}")
        with zipfile.ZipFile(io.BytesIO(reply.body)) as archive:
            for info in archive.infolist():
                sha = picked.get(info.filename)
                if sha is None or digest(archive.read(info)) != sha:
                    self.fail(f"zip member {info.filename!r} unexpected or changed")

    def op_delete(self):
        claimed = self.ledger.claim()
        if claimed is None:
            return
        path, _ = claimed
        body = json.dumps({"pin": PIN, "filename": path}).encode()
        reply = self.server.post("/delete", body=body, headers={"Content-Type": "application/json"})
        if reply.status != 200:
            self.fail(f"delete {path}: {reply.status} {reply.body[:200]!r}")

    def op_bulk_delete(self):
        claimed = [c for c in (self.ledger.claim() for _ in range(random.randint(1, 3))) if c]
        if not claimed:
            return
        body = json.dumps({"pin": PIN, "paths": [path for path, _ in claimed]}).encode()
        reply = self.server.post("/api/bulk-delete", body=body, headers={"Content-Type": "application/json"})
        if reply.status != 200 or json.loads(reply.body).get("errors"):
            self.fail(f"bulk delete: {reply.status} {reply.body[:200]!r}")

    OPS = [("upload", 4), ("download", 4), ("abandon", 1), ("zip", 2), ("delete", 1), ("bulk_delete", 1)]

    def worker(self, deadline):
        names = [name for name, weight in self.OPS for _ in range(weight)]
        while time.time() < deadline and len(self.failures) < 20:
            name = random.choice(names)
            try:
                getattr(self, "op_" + name)()
            except Exception as error:  # a broken connection or reply is a failure, not a crash
                self.fail(f"{name}: {type(error).__name__}: {error}")
            self.ledger.count(name)

    def run(self, seconds):
        deadline = time.time() + seconds
        threads = [threading.Thread(target=self.worker, args=(deadline,)) for _ in range(WORKERS)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

    def share_contents(self):
        return {p.relative_to(self.share).as_posix(): digest(p.read_bytes())
                for p in self.share.rglob("*") if p.is_file()}


def soak(binary, seconds, check_memory=True, log=print):
    """Runs the soak; returns the list of failed invariants (empty: all held)."""
    os.environ["RAZOREZI_BIN"] = binary
    with tempfile.TemporaryDirectory(prefix="razorezi-soak-") as work:
        share = pathlib.Path(work, "share")
        temp = pathlib.Path(work, "tmp")
        share.mkdir()
        temp.mkdir()
        server = Razorezi(share, pin=PIN, env={"TMPDIR": str(temp)})
        try:
            run = Soak(server, share)
            warm = min(WARM_UP_SECONDS, seconds / 4)
            run.run(warm)
            start_rss = rss_kib(server.proc.pid)
            run.run(seconds - warm)
            time.sleep(1)  # abandoned replies finish on their own threads
            end_rss = rss_kib(server.proc.pid)
            peak_rss = rss_kib(server.proc.pid, "VmHWM")
            failures = list(run.failures)
            if server.proc.poll() is not None:
                failures.append(f"razorezi exited with {server.proc.returncode}")
            if run.share_contents() != run.ledger.files:
                present, expected = run.share_contents(), run.ledger.files
                failures.append(f"share differs: missing {sorted(set(expected) - set(present))[:5]}, "
                                f"extra {sorted(set(present) - set(expected))[:5]}, "
                                f"changed {[p for p in expected if p in present and present[p] != expected[p]][:5]}")
            leftovers = sorted(p.name for p in temp.iterdir())
            if leftovers:
                failures.append(f"temporary files left: {leftovers[:5]}")
            log(f"soak {seconds:.0f} s: operations {dict(sorted(run.ledger.counts.items()))}, "
                f"{len(run.ledger.files)} files kept")
            log(f"  razorezi RSS after warm-up {start_rss / 1024:.1f} MiB, at the end {end_rss / 1024:.1f} MiB, "
                f"peak {peak_rss / 1024:.1f} MiB")
            if check_memory and end_rss > start_rss * 1.5 + 16 * 1024:
                failures.append(f"memory grew from {start_rss} KiB to {end_rss} KiB")
            return failures
        finally:
            server.stop()


def main():
    if os.environ.get("RAZOREZI_IN_NETNS") != "1":
        sys.exit("run inside the loopback-only namespace: scripts/netns /usr/bin/python3 bench/soak.py")
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 600.0
    binary = os.environ.get("RAZOREZI_BIN", str(ROOT / "build-release" / "razorezi"))
    failures = soak(os.path.realpath(binary), seconds)
    for failure in failures:
        print("FAILED:", failure)
    print("soak: all invariants held" if not failures else f"soak: {len(failures)} failures")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
