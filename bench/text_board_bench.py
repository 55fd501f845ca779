#!/usr/bin/python3
"""Hub fan-out of one board text to 1,000 connected pages.

Started by bench/text-board.sh inside a loopback-only network namespace.
1,000 bare WebSocket clients stay connected to one server; each round posts
one text (POST /api/text) and times the last client's "text-added" event
from the post's reply. The anchor, in the same run and on the same clients,
is the listing refresh after a one-file upload (the hub's own event since
the start). Rounds alternate; the worst of each side is compared.
"""
import json
import os
import pathlib
import resource
import select
import shutil
import socket
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from conftest import Razorezi  # noqa: E402
from proc_stats import peak_rss_kib  # noqa: E402
from upload_bench import RawWsClient, multipart_upload, read_reply  # noqa: E402

CLIENTS = 1000
ROUNDS = 5
TEXT = "https://example.com/a-link-to-open-on-the-phone and a note beside it " * 4


def post_text(server, text):
    body = json.dumps({"text": text}).encode()
    with socket.create_connection((server.host, server.port), timeout=60) as sock:
        sock.sendall((f"POST /api/text HTTP/1.1\r\nHost: {server.host}:{server.port}\r\n"
                      f"Content-Type: application/json\r\nContent-Length: {len(body)}\r\n\r\n").encode() + body)
        status, reply = read_reply(sock)
    if status != 201:
        sys.exit(f"posting failed: {status} {reply[:200]!r}")


def round_of(clients, act, wanted):
    """Runs `act` (the request) and waits for every client's frame holding
    `wanted`; the last arrival in ms after the reply."""
    poller = select.epoll()
    by_fd = {client.sock.fileno(): client for client in clients}
    for fd in by_fd:
        poller.register(fd, select.EPOLLIN)
    times = {}
    arrivals = {}

    def request():
        act()
        times["replied"] = time.perf_counter()

    sender = threading.Thread(target=request)
    sender.start()
    deadline = time.time() + 60
    while len(arrivals) < len(clients) and time.time() < deadline:
        for fd, _ in poller.poll(1):
            while (frame := by_fd[fd].read_frame()) is not None:
                if frame[0] == 0x81 and wanted in frame:
                    arrivals[fd] = time.perf_counter()
    sender.join(60)
    poller.close()
    if len(arrivals) < len(clients):
        sys.exit(f"only {len(arrivals)} of {len(clients)} clients got the event")
    return (max(arrivals.values()) - times["replied"]) * 1000


def main():
    if not os.access(os.environ.get("RAZOREZI_BIN", ""), os.X_OK):
        sys.exit("RAZOREZI_BIN does not name an executable")
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = 4 * CLIENTS + 256
    if hard != resource.RLIM_INFINITY and hard < wanted:
        sys.exit(f"the descriptor limit {hard} is below {wanted}: raise it (ulimit -Hn)")
    resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))  # inherited by razorezi
    work = tempfile.mkdtemp(prefix="razorezi-text-bench-")
    try:
        share = os.path.join(work, "share")
        os.makedirs(share)
        source = os.path.join(work, "small.txt")
        with open(source, "wb") as out:
            out.write(b"fan-out")
        server = Razorezi(share, env={"RAZOREZI_TEST_TEXT_BURST": "1000"})
        try:
            url = urllib.parse.urlsplit(f"ws://{server.host}:{server.meta()['WS Port']}")
            clients = [RawWsClient(url.hostname, url.port) for _ in range(CLIENTS)]
            for client in clients:
                client.finish_handshake()
            time.sleep(0.5)  # the hub registers each connection right after its handshake
            texts, refreshes = [], []
            for number in range(ROUNDS):
                texts.append(round_of(clients, lambda: post_text(server, TEXT), b'"text-added"'))
                refreshes.append(round_of(clients, lambda n=number: multipart_upload(server, source, f"r{n}.txt"),
                                          b'"refresh"'))
            rss = peak_rss_kib(server.pid)
            for client in clients:
                client.sock.close()
        finally:
            server.stop()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"Board text fan-out: {CLIENTS} pages, a {len(TEXT)}-byte text per round, {ROUNDS} rounds:")
    print(f"  text-added, last page after the post's reply: {', '.join(f'{t:.1f}' for t in texts)} ms")
    print(f"  anchor, refresh after an upload's reply:      {', '.join(f'{t:.1f}' for t in refreshes)} ms")
    worst_text, worst_refresh = max(max(texts), 0.0), max(max(refreshes), 0.1)
    print(f"  text fan-out worst latency after the reply: {worst_text:.1f} ms   (bar <= 200 ms)")
    print(f"  ratio text / refresh fan-out (worst rounds): {worst_text / worst_refresh:.2f}")
    print(f"  razorezi peak RSS: {rss / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
