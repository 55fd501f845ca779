"""Many connections at once: 1,000 concurrent clients with wrk, and idle
connections that never send a byte while others are served normally."""
import asyncio
import concurrent.futures
import json
import re
import resource
import socket
import subprocess

import pytest

from conftest import Razorezi, Reply, require_loopback

FILE_BYTES = bytes(range(256)) * 256  # 64 KiB
WRK_SECONDS = 6


@pytest.fixture(scope="module", autouse=True)
def many_descriptors():
    """Lets this process and the server it starts hold a few thousand sockets."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 8192)), hard))
    yield
    resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))


@pytest.fixture
def loaded(share):
    (share / "data.bin").write_bytes(FILE_BYTES)
    for index in range(50):
        (share / f"note-{index:02}.txt").write_text("x" * index)
    instance = Razorezi(share)
    yield instance
    instance.stop()


def wrk_counts(output):
    """Requests done and every kind of failure wrk reports."""
    counts = {"requests": 0, "connect": 0, "read": 0, "write": 0, "timeout": 0, "non2xx": 0}
    if match := re.search(r"(\d+) requests in", output):
        counts["requests"] = int(match.group(1))
    if match := re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", output):
        counts.update(zip(("connect", "read", "write", "timeout"), map(int, match.groups())))
    if match := re.search(r"Non-2xx or 3xx responses: (\d+)", output):
        counts["non2xx"] = int(match.group(1))
    return counts


def assert_serves_normally(server):
    listing = json.loads(server.get("/api/files").body)
    assert "data.bin" in [entry["name"] for entry in listing["files"]]
    assert server.get("/dl/data.bin").body == FILE_BYTES


@pytest.mark.parametrize("target", ["/api/files", "/dl/data.bin"])
def test_a_thousand_concurrent_connections_are_all_answered(loaded, target):
    url = f"http://{loaded.host}:{loaded.port}{target}"
    require_loopback(url)
    run = subprocess.run(
        ["wrk", "-t2", "-c1000", f"-d{WRK_SECONDS}s", "--timeout", "20s", "-H", "Connection: close", url],
        capture_output=True, text=True, timeout=WRK_SECONDS + 60)
    assert run.returncode == 0, run.stderr
    counts = wrk_counts(run.stdout)
    assert counts["requests"] > 0, run.stdout
    # "read" errors are left out: wrk counts the server's close after each
    # one-request reply as one on some of its connections.
    assert (counts["connect"], counts["write"], counts["timeout"], counts["non2xx"]) == (0, 0, 0, 0), run.stdout
    assert loaded.proc.poll() is None
    assert_serves_normally(loaded)


async def fetch(server, target):
    reader, writer = await asyncio.open_connection(server.host, server.port)
    writer.write(f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode())
    await writer.drain()
    reply = Reply(await reader.read())
    writer.close()
    return reply


@pytest.mark.parametrize("target, body", [("/api/files", None), ("/dl/data.bin", FILE_BYTES)], ids=["listing", "download"])
def test_a_thousand_simultaneous_connections_each_get_their_whole_reply(loaded, target, body):
    async def scenario():
        return await asyncio.wait_for(asyncio.gather(*(fetch(loaded, target) for _ in range(1000))), 300)

    replies = asyncio.run(scenario())
    assert {reply.status for reply in replies} == {200}
    bodies = {reply.body for reply in replies}
    assert len(bodies) == 1
    if body is None:
        assert "data.bin" in [entry["name"] for entry in json.loads(bodies.pop())["files"]]
    else:
        assert bodies == {body}


def open_idle(server, count, first_bytes):
    sockets = []
    for _ in range(count):
        sock = socket.create_connection((server.host, server.port), timeout=30)
        if first_bytes:
            sock.sendall(first_bytes)
        sockets.append(sock)
    return sockets


@pytest.mark.parametrize("first_bytes", [b"", b"GET /api/fi"], ids=["silent", "head-cut-short"])
def test_idle_connections_do_not_hold_up_other_clients(loaded, first_bytes):
    idle = open_idle(loaded, 200, first_bytes)
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=16) as pool:
            downloads = list(pool.map(lambda _: loaded.get("/dl/data.bin"), range(100)))
        assert [(r.status, r.body == FILE_BYTES) for r in downloads] == [(200, True)] * 100
        # The idle ones are still open: the server has not answered them.
        for sock in idle[:20]:
            sock.setblocking(False)
            with pytest.raises(BlockingIOError):
                sock.recv(1)
    finally:
        for sock in idle:
            sock.close()
    assert_serves_normally(loaded)
