#!/usr/bin/python3
"""Idle connections against a download: 10,000 connections that never send a
request are held open while a 1 GiB file downloads; the throughput is
compared with the same download without them (rounds alternate, best and
median of each side), and razorezi's resident memory is read while they are
held. Started by bench/idle.sh inside a loopback-only network namespace.
"""
import os
import pathlib
import resource
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from conftest import Razorezi  # noqa: E402
from proc_stats import peak_rss_kib, rss_kib  # noqa: E402

GIB = 1 << 30
IDLE = 10_000
ROUNDS = 3


def download_rate(url):
    out = subprocess.run(["curl", "-s", "--noproxy", "*", "-o", "/dev/null", "-w", "%{size_download} %{time_total}",
                          url], capture_output=True, text=True, timeout=120, check=True).stdout.split()
    if int(out[0]) != GIB:
        sys.exit(f"{url} sent {out[0]} bytes, expected {GIB}")
    return GIB / float(out[1])


def open_idle(host, port, count):
    """Connections that are accepted and then send nothing."""
    held = []
    for _ in range(count):
        sock = socket.create_connection((host, port), timeout=10)
        held.append(sock)
    return held


def still_open(sockets):
    """How many of the held connections the server has not closed."""
    alive = 0
    for sock in sockets:
        sock.setblocking(False)
        try:
            alive += sock.recv(1) != b""
        except BlockingIOError:
            alive += 1
        except OSError:
            pass
    return alive


def main():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if hard < IDLE + 256:
        sys.exit(f"the descriptor limit ({hard}) is too low for {IDLE} connections")
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    with tempfile.TemporaryDirectory(prefix="razorezi-idle-bench-") as work:
        share = os.path.join(work, "share")
        os.makedirs(share)
        block = os.urandom(1 << 20)
        with open(os.path.join(share, "big.bin"), "wb") as out:
            for _ in range(GIB // len(block)):
                out.write(block)
        server = Razorezi(share, "1234")
        try:
            url = server.url + "/dl/big.bin"
            download_rate(url)  # warms the page cache
            time.sleep(1)
            rss_before = rss_kib(server.pid)
            alone, crowded, rss_held, alive = [], [], [], []
            for _ in range(ROUNDS):
                alone.append(download_rate(url))
                # Opened afresh each round: the server closes connections
                # that send no head within its deadline.
                held = open_idle(server.host, server.port, IDLE)
                time.sleep(1)
                crowded.append(download_rate(url))
                rss_held.append(rss_kib(server.pid))
                alive.append(still_open(held))
                for sock in held:
                    sock.close()
                time.sleep(1)
            peak = peak_rss_kib(server.pid)
        finally:
            server.stop()
    gbps = lambda rate: f"{rate / GIB:.2f} GiB/s"
    print(f"download 1 GiB alone:         best {gbps(max(alone))}, median {gbps(statistics.median(alone))}")
    print(f"download 1 GiB with {IDLE} idle: best {gbps(max(crowded))}, median {gbps(statistics.median(crowded))}")
    print(f"  idle connections still open after the download: {min(alive)} of {IDLE}")
    print(f"  ratio with idle / alone: {max(crowded) / max(alone):.2f} "
          f"(median {statistics.median(crowded) / statistics.median(alone):.2f}; bar >= 0.9)")
    print(f"  razorezi RSS before: {rss_before / 1024:.1f} MiB, with {IDLE} idle held: "
          f"{max(rss_held) / 1024:.1f} MiB (bar < 128), peak over the run {peak / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
