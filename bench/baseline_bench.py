#!/usr/bin/env python3
"""Download against Python's http.server, start-up time and idle memory.

- Download: a 1 GiB file fetched with curl over loopback from razorezi and
  from `python3 -m http.server` serving the same folder, rounds alternating;
  prints the throughput ratio razorezi/http.server.
- Start-up: from launching razorezi (prompts answered on standard input) to
  its running line, against http.server's launch to its first accepted
  connection; median of several rounds.
- Idle memory: razorezi's resident set a moment after start-up, against the
  idle http.server's.

Run inside the loopback-only namespace; stops by itself:
    scripts/netns /usr/bin/python3 bench/baseline_bench.py
"""
import os
import pathlib
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from conftest import Razorezi, require_loopback  # noqa: E402
from proc_stats import rss_kib  # noqa: E402

GIB = 1024 ** 3
DOWNLOAD_ROUNDS = 3
START_ROUNDS = 7
PY_PORT = 8765


class HttpServer:
    """python3 -m http.server on loopback, serving `folder`."""

    def __init__(self, folder):
        self.started = time.perf_counter()
        self.proc = subprocess.Popen(
            [sys.executable, "-m", "http.server", str(PY_PORT), "--bind", "127.0.0.1", "--directory", str(folder)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.url = f"http://127.0.0.1:{PY_PORT}"
        require_loopback(self.url)
        deadline = time.time() + 20
        while time.time() < deadline:
            try:
                socket.create_connection(("127.0.0.1", PY_PORT), timeout=1).close()
                self.ready = time.perf_counter() - self.started
                return
            except OSError:
                time.sleep(0.005)
        raise RuntimeError("http.server did not start")

    def stop(self):
        self.proc.send_signal(signal.SIGINT)
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def fetch_seconds(url):
    require_loopback(url)
    started = time.perf_counter()
    subprocess.run(["curl", "-sS", "--fail", "-o", "/dev/null", url], check=True, timeout=300)
    return time.perf_counter() - started


def razorezi_start(share):
    started = time.perf_counter()
    server = Razorezi(share)
    return server, time.perf_counter() - started


def main():
    if os.environ.get("RAZOREZI_IN_NETNS") != "1":
        sys.exit("run inside the loopback-only namespace: scripts/netns /usr/bin/python3 bench/baseline_bench.py")
    with tempfile.TemporaryDirectory(prefix="razorezi-baseline-") as work:
        share = pathlib.Path(work, "share")
        share.mkdir()
        with open(share / "big.bin", "wb") as out:
            block = os.urandom(1024 * 1024)
            for _ in range(GIB // len(block)):
                out.write(block)

        ours, theirs = [], []
        server, python = Razorezi(share), HttpServer(share)
        try:
            for _ in range(DOWNLOAD_ROUNDS):
                ours.append(fetch_seconds(server.url + "/dl/big.bin"))
                theirs.append(fetch_seconds(python.url + "/big.bin"))
        finally:
            server.stop()
            python.stop()
        print(f"download 1 GiB, best of {DOWNLOAD_ROUNDS}: razorezi {1 / min(ours):.2f} GiB/s, "
              f"http.server {1 / min(theirs):.2f} GiB/s")
        print(f"  throughput ratio razorezi/http.server: {min(theirs) / min(ours):.2f}")

        starts, python_starts, idle, python_idle = [], [], [], []
        (share / "big.bin").unlink()
        for _ in range(START_ROUNDS):
            server, seconds = razorezi_start(share)
            starts.append(seconds)
            time.sleep(1)
            idle.append(rss_kib(server.proc.pid))
            server.stop()
            python = HttpServer(share)
            python_starts.append(python.ready)
            time.sleep(1)
            python_idle.append(rss_kib(python.proc.pid))
            python.stop()
        ms = lambda values: 1000 * statistics.median(values)
        print(f"start-up, median of {START_ROUNDS}: razorezi {ms(starts):.1f} ms, http.server {ms(python_starts):.1f} ms")
        print(f"  start-up ratio razorezi/http.server: {statistics.median(starts) / statistics.median(python_starts):.2f}")
        print(f"idle memory: razorezi {statistics.median(idle) / 1024:.1f} MiB, "
              f"http.server {statistics.median(python_idle) / 1024:.1f} MiB")
        print(f"  idle memory ratio razorezi/http.server: {statistics.median(idle) / statistics.median(python_idle):.2f}")


if __name__ == "__main__":
    main()
