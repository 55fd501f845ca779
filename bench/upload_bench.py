#!/usr/bin/python3
"""Upload and WebSocket fan-out benchmarks of razorezi.

Started by bench/upload.sh inside a loopback-only network namespace. The
anchor (`cat > file` of the same bytes) is measured in the same run, rounds
alternate, and the best round of each side is compared. Every step has a time
limit and the run cleans up after itself.
"""
import base64
import hashlib
import json
import os
import pathlib
import resource
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from conftest import Razorezi  # noqa: E402
from proc_stats import cpu_seconds, peak_rss_kib  # noqa: E402

GIB = 1 << 30
UPLOAD_SIZE = 2 * GIB
UPLOAD_ROUNDS = 3
WS_CLIENTS = 1000
WS_ROUNDS = 3
HUB_REFRESH_GAP = 1.1  # seconds: the hub's pace of refresh events, and a little over
BOUNDARY = "----RazoreziBenchBoundary9f3b2c71d04e"


def read_reply(sock):
    data = b""
    while chunk := sock.recv(65536):
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    return int(head.split(b" ", 2)[1]), body


def send_multipart(sock, host, path, name):
    """Sends `path` as one file part of an upload request (sendfile)."""
    head = (f"--{BOUNDARY}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"{name}\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n").encode()
    tail = f"\r\n--{BOUNDARY}--\r\n".encode()
    length = len(head) + os.path.getsize(path) + len(tail)
    request = (f"POST /upload HTTP/1.1\r\nHost: {host}\r\n"
               f"Content-Type: multipart/form-data; boundary={BOUNDARY}\r\nContent-Length: {length}\r\n\r\n")
    with open(path, "rb") as source:
        sock.sendall(request.encode() + head)
        sock.sendfile(source)
        sock.sendall(tail)


def multipart_upload(server, path, name):
    """Streams `path` from disk as one file part; returns the saved entries."""
    with socket.create_connection((server.host, server.port), timeout=300) as sock:
        send_multipart(sock, server.host, path, name)
        status, body = read_reply(sock)
    if status != 200:
        sys.exit(f"upload failed: {status} {body[:200]!r}")
    return json.loads(body)["saved"]


def make_source(work):
    path = os.path.join(work, "source.bin")
    block = os.urandom(1 << 20)
    with open(path, "wb") as out:
        for _ in range(UPLOAD_SIZE // len(block)):
            out.write(block)
    return path


def drop(path):
    if os.path.isdir(path):
        shutil.rmtree(path)
    elif os.path.exists(path):
        os.remove(path)


def timed_cat(source, target):
    start = time.perf_counter()
    subprocess.run(["sh", "-c", 'cat "$1" > "$2"', "cat", source, target], check=True, timeout=300)
    return time.perf_counter() - start


def timed_loopback_ceiling(source):
    """The same request from the same client into a socket that only reads
    and drops it: what loopback TCP itself allows, before any file is written."""
    with socket.create_server(("127.0.0.1", 0)) as listener:
        def drain():
            peer, _ = listener.accept()
            with peer:
                room = memoryview(bytearray(256 * 1024))
                while peer.recv_into(room):
                    pass
        reader = threading.Thread(target=drain)
        reader.start()
        start = time.perf_counter()
        with socket.create_connection(listener.getsockname(), timeout=300) as sock:
            send_multipart(sock, "127.0.0.1", source, "ceiling.bin")
        reader.join(timeout=300)
        return time.perf_counter() - start


def bench_upload(work):
    source = make_source(work)
    share = os.path.join(work, "share")
    os.makedirs(share)
    server = Razorezi(share)
    cat_times, ceiling_times, upload_times, cpu = [], [], [], []
    try:
        for round_number in range(UPLOAD_ROUNDS):
            target = os.path.join(work, "cat-copy.bin")
            cat_times.append(timed_cat(source, target))
            drop(target)
            ceiling_times.append(timed_loopback_ceiling(source))
            before = cpu_seconds(server.pid)
            start = time.perf_counter()
            [entry] = multipart_upload(server, source, f"round{round_number}.bin")
            upload_times.append(time.perf_counter() - start)
            cpu.append(cpu_seconds(server.pid) - before)
            stored = os.path.join(share, entry)
            if os.path.getsize(stored) != UPLOAD_SIZE:
                sys.exit(f"stored size {os.path.getsize(stored)} != {UPLOAD_SIZE}")
            drop(stored)
        rss = peak_rss_kib(server.pid)
    finally:
        server.stop()
    gib = UPLOAD_SIZE / GIB
    best_cat, best_ceiling, best_upload = min(cat_times), min(ceiling_times), min(upload_times)
    print(f"upload {gib:.0f} GiB, one multipart request, {UPLOAD_ROUNDS} rounds (best):")
    print(f"  cat > file : {gib / best_cat:7.2f} GiB/s  ({', '.join(f'{t:.2f}s' for t in cat_times)})")
    print(f"  loopback   : {gib / best_ceiling:7.2f} GiB/s  ({', '.join(f'{t:.2f}s' for t in ceiling_times)})"
          "  same client, received and dropped")
    print(f"  razorezi   : {gib / best_upload:7.2f} GiB/s  ({', '.join(f'{t:.2f}s' for t in upload_times)})")
    print(f"  ratio razorezi / cat = {best_cat / best_upload:.2f}   (bar >= 0.7)")
    print(f"  ratio razorezi / loopback ceiling = {best_ceiling / best_upload:.2f}")
    print(f"  ratio loopback ceiling / cat = {best_cat / best_ceiling:.2f}   (the most any server could reach)")
    print(f"  razorezi CPU seconds per GiB: {min(cpu) / gib:.2f}")
    print(f"  razorezi peak RSS: {rss / 1024:.1f} MiB   (bar < 64 MiB)")


WS_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
REFRESH_FRAME = b"\x81\x28" + b'{"event": "refresh", "reason": "upload"}'


class RawWsClient:
    """A bare WebSocket client on a blocking socket: the handshake, then
    whole server frames read as they arrive. Far lighter than a full client
    library, so 1,000 of them in one process measure the hub, not the client."""

    def __init__(self, host, port):
        self.sock = socket.create_connection((host, port), timeout=60)
        self.key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET / HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {self.key}\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        self.pending = b""

    def finish_handshake(self):
        while b"\r\n\r\n" not in self.pending:
            chunk = self.sock.recv(4096)
            if not chunk:
                sys.exit("the hub closed a connection during the handshake")
            self.pending += chunk
        head, _, self.pending = self.pending.partition(b"\r\n\r\n")
        accept = base64.b64encode(hashlib.sha1((self.key + WS_GUID).encode()).digest())
        if not head.startswith(b"HTTP/1.1 101") or accept not in head:
            sys.exit(f"bad WebSocket handshake reply: {head[:200]!r}")
        self.sock.setblocking(False)

    def read_frame(self):
        """The next whole frame (opcode, payload) if it has arrived, else None."""
        try:
            while chunk := self.sock.recv(65536):
                self.pending += chunk
        except BlockingIOError:
            pass
        if len(self.pending) < 2:
            return None
        size, head = self.pending[1] & 0x7F, 2
        if size == 126:  # a 16-bit length follows (events of 126 bytes to 64 KiB)
            if len(self.pending) < 4:
                return None
            size, head = int.from_bytes(self.pending[2:4], "big"), 4
        elif size == 127:
            if len(self.pending) < 10:
                return None
            size, head = int.from_bytes(self.pending[2:10], "big"), 10
        if len(self.pending) < head + size:
            return None
        frame, self.pending = self.pending[:head + size], self.pending[head + size:]
        return frame


def fan_out_round(server, clients, work, round_number):
    source = os.path.join(work, "small.txt")
    with open(source, "wb") as out:
        out.write(b"fan-out")
    poller = select.epoll()
    by_fd = {client.sock.fileno(): client for client in clients}
    for fd in by_fd:
        poller.register(fd, select.EPOLLIN)
    times = {}
    arrivals = {}

    def send_upload():
        times["sent"] = time.perf_counter()
        multipart_upload(server, source, f"ws{round_number}.txt")
        times["replied"] = time.perf_counter()

    uploader = threading.Thread(target=send_upload)
    uploader.start()
    deadline = time.time() + 60
    while len(arrivals) < len(clients) and time.time() < deadline:
        for fd, _ in poller.poll(1):
            while (frame := by_fd[fd].read_frame()) is not None:
                if frame[0] != 0x81:
                    continue  # a keep-alive ping
                if frame != REFRESH_FRAME:
                    sys.exit(f"unexpected frame {frame!r}")
                arrivals[fd] = time.perf_counter()
    uploader.join(60)
    poller.close()
    if len(arrivals) < len(clients):
        sys.exit(f"only {len(arrivals)} of {len(clients)} clients got the event")
    worst = max(arrivals.values())
    return (worst - times["replied"]) * 1000, (worst - times["sent"]) * 1000


def bench_fan_out(work):
    share = os.path.join(work, "ws-share")
    os.makedirs(share)
    server = Razorezi(share)
    try:
        url = urllib.parse.urlsplit(f"ws://{server.host}:{server.meta()['WS Port']}")
        host, port = url.hostname, url.port
        clients = [RawWsClient(host, port) for _ in range(WS_CLIENTS)]
        for client in clients:
            client.finish_handshake()
        time.sleep(0.5)  # the hub registers each connection right after its handshake
        results = []
        for round_number in range(WS_ROUNDS):
            # The hub sends at most one refresh a second and holds the next
            # one until that second has passed: rounds a second apart measure
            # the fan-out itself, not the deliberate wait.
            time.sleep(HUB_REFRESH_GAP)
            results.append(fan_out_round(server, clients, work, round_number))
        rss = peak_rss_kib(server.pid)
        for client in clients:
            client.sock.close()
    finally:
        server.stop()
    print(f"WebSocket fan-out: {WS_CLIENTS} clients, one upload per round, {WS_ROUNDS} rounds:")
    for number, (after_reply, after_send) in enumerate(results, 1):
        print(f"  round {number}: last client got the event {after_reply:7.1f} ms after the upload's reply "
              f"({after_send:.1f} ms after the request began)")
    worst = max(after_reply for after_reply, _ in results)
    print(f"  worst latency after the reply: {max(worst, 0.0):.1f} ms   (bar <= 200 ms)")
    print(f"  razorezi peak RSS: {rss / 1024:.1f} MiB")


def main():
    binary = os.environ.get("RAZOREZI_BIN", "")
    if not os.access(binary, os.X_OK):
        sys.exit("RAZOREZI_BIN does not name an executable")
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = 4 * WS_CLIENTS + 256
    if hard != resource.RLIM_INFINITY and hard < wanted:
        sys.exit(f"the descriptor limit {hard} is below {wanted}: raise it (ulimit -Hn)")
    resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))  # inherited by razorezi
    work = tempfile.mkdtemp(prefix="razorezi-upload-bench-")
    try:
        free = shutil.disk_usage(work).free
        if free < 3 * UPLOAD_SIZE:
            sys.exit(f"needs {3 * UPLOAD_SIZE / GIB:.0f} GiB free under {work}")
        bench_fan_out(work)
        bench_upload(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
