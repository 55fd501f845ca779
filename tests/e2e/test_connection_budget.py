"""The server stays serviceable: thousands of idle or crawling connections,
a descriptor limit of 1024, and request bodies far larger than any route takes."""
import json
import os
import resource
import socket
import time

import pytest

from conftest import Razorezi


@pytest.fixture(scope="module", autouse=True)
def many_descriptors():
    """Lets this process hold a few thousand sockets."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 8192)), hard))
    yield
    resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def resident_kib(pid, key="VmRSS"):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith(key + ":"):
            return int(line.split()[1])
    return 0


def open_idle(server, count):
    sockets = []
    for _ in range(count):
        sockets.append(socket.create_connection((server.host, server.port), timeout=30))
    return sockets


def slowloris(server, count):
    """Connections that send a head one header line at a time, never ending it."""
    sockets = open_idle(server, count)
    for sock in sockets:
        sock.sendall(b"GET /api/meta HTTP/1.1\r\nHost: 127.0.0.1\r\n")
    return sockets


def meta_answers(server):
    reply = server.get("/api/meta")
    return reply.status == 200 and json.loads(reply.body)["App Name"] == "Razorezi"


@pytest.mark.parametrize("nofile, idle, crawling", [(None, 2000, 200), (1024, 1500, 200)])
def test_idle_and_crawling_connections_shut_nobody_out(share, nofile, idle, crawling):
    server = Razorezi(share, nofile=nofile)
    held = []
    try:
        held += open_idle(server, idle)
        held += slowloris(server, crawling)
        for sock in held[-crawling:]:
            sock.sendall(b"X-Slow: 1\r\n")
        assert meta_answers(server)
        before = cpu_seconds(server.pid)
        time.sleep(2)
        # Nothing to do while every connection waits: no thread spins.
        assert cpu_seconds(server.pid) - before < 0.5
        assert all(meta_answers(server) for _ in range(20))
    finally:
        for sock in held:
            sock.close()
        server.stop()


def test_a_body_far_over_the_routes_limit_is_refused_while_it_arrives(share):
    server = Razorezi(share)
    try:
        base = resident_kib(server.pid)
        chunk = b"[" + b'"x",' * 16383 + b'"x"]'
        total = 64 * 1024 * 1024
        with socket.create_connection((server.host, server.port), timeout=30) as sock:
            sock.sendall(b"POST /dl-bulk HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                         b"Transfer-Encoding: chunked\r\n\r\n")
            sent = 0
            try:
                while sent < total:
                    sock.sendall(b"%x\r\n" % len(chunk) + chunk + b"\r\n")
                    sent += len(chunk)
            except (BrokenPipeError, ConnectionResetError):
                pass
            reply = b""
            while True:
                try:
                    part = sock.recv(65536)
                except ConnectionResetError:
                    break
                if not part:
                    break
                reply += part
        assert reply.startswith(b"HTTP/1.0 413 "), reply[:100]
        assert reply.endswith(b'{"error": "Request body too large"}')
        # Flat: at most the first 16 MiB were held (with the sanitizer's
        # quarantine of the buffers it grew through); holding the whole body
        # and a copy of it, as before, took over 190 MiB here.
        assert resident_kib(server.pid) - base < 100 * 1024
        assert server.post("/dl-bulk", body=b"x" * (17 * 1024 * 1024),
                           headers={"Content-Type": "application/json"}).status == 413
    finally:
        server.stop()
