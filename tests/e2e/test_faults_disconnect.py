"""Clients that leave in the middle: of a download, of an upload, of a ZIP.
The server stays up, no temporary file is left behind, and an upload cut
short never leaves anything but the bytes the client actually sent."""
import json
import os
import socket
import struct
import time
import urllib.parse

import pytest

from conftest import Razorezi, wine_keeps_sends_to_a_gone_client
from upload_client import BOUNDARY, file_part, closing

BIG = 16 * 1024 * 1024  # well past the socket buffers, so the reply is mid-way
SETTLE = 20  # generous: only a stuck server thread takes this long


@pytest.fixture
def server(share, server_temp):
    big = os.urandom(1024 * 1024) * (BIG // (1024 * 1024))
    (share / "big.bin").write_bytes(big)
    folder = share / "media"
    folder.mkdir()
    for index in range(8):
        (folder / f"part-{index}.bin").write_bytes(os.urandom(2 * 1024 * 1024))
    (folder / "notes.txt").write_text("note\n" * 100_000)
    instance = Razorezi(share, env={"TMPDIR": str(server_temp)})
    yield instance
    instance.stop()


def connect(server):
    return socket.create_connection((server.host, server.port), timeout=30)


def leave(sock, abrupt):
    """Closes with a FIN, or with a reset when `abrupt`."""
    if abrupt:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    sock.close()


def read_some(sock, count):
    got = 0
    while got < count:
        chunk = sock.recv(65536)
        if not chunk:
            break
        got += len(chunk)
    return got


def wait_until_empty(folder):
    deadline = time.time() + SETTLE
    while time.time() < deadline and any(folder.iterdir()):
        time.sleep(0.05)
    return sorted(p.name for p in folder.iterdir())


def assert_still_serving(server, share):
    names = [entry["name"] for entry in json.loads(server.get("/api/files").body)["files"]]
    assert "big.bin" in names
    assert server.get("/dl/big.bin").body == (share / "big.bin").read_bytes()


def zip_request(server):
    query = urllib.parse.urlencode([("paths", "media")])
    return f"GET /dl-bulk?{query} HTTP/1.1\r\nHost: {server.host}\r\n\r\n".encode()


REQUESTS = {
    "download": lambda server: b"GET /dl/big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
    "download-range": lambda server: b"GET /dl/big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=1000-\r\n\r\n",
    "zip": zip_request,
}


@pytest.mark.parametrize("abrupt", [False, True], ids=["fin", "reset"])
@pytest.mark.parametrize("read_first", [0, 1, 256 * 1024], ids=["nothing-read", "status-line", "some-body"])
@pytest.mark.parametrize("kind", sorted(REQUESTS))
def test_leaving_mid_reply_leaves_no_trace(request, server, share, server_temp, kind, read_first, abrupt):
    if kind == "zip":  # the temporary archive goes once its send has ended
        request.applymarker(wine_keeps_sends_to_a_gone_client)
    for _ in range(2):
        sock = connect(server)
        sock.sendall(REQUESTS[kind](server))
        read_some(sock, read_first)
        leave(sock, abrupt)
    assert server.proc.poll() is None
    assert wait_until_empty(server_temp) == []
    assert_still_serving(server, share)


def stored_files(share):
    """Uploaded files (everything but the fixture's own) with their bytes."""
    fixture = {"big.bin", "media"}
    stored = {}
    for path in share.iterdir():
        if path.name in fixture:
            continue
        try:
            stored[path.name] = path.read_bytes()
        except FileNotFoundError:  # a cut part the server removed while we looked
            pass
    return stored


FIRST = os.urandom(300_000)
SECOND = os.urandom(3_000_000)
DELIMITER = b"--" + BOUNDARY.encode()


def upload_body():
    return file_part("first.bin", FIRST) + file_part("second.bin", SECOND) + closing()


def layout():
    """Where each part's content starts in the body, and where the first part's
    closing delimiter ends."""
    first_part = file_part("first.bin", FIRST)
    first_start = len(first_part) - len(FIRST) - 2
    second_start = len(first_part) + len(file_part("second.bin", b"")) - 2
    return {"first.bin": first_start, "second.bin": second_start}, len(first_part) + len(DELIMITER)


def cut_points():
    starts, first_closed = layout()
    return {
        "inside-first-head": 40,
        "inside-first-content": starts["first.bin"] + 1000,
        "after-first-content": starts["first.bin"] + len(FIRST),
        "inside-second-delimiter": first_closed - 5,
        "inside-second-head": first_closed + 20,
        "inside-second-content": starts["second.bin"] + len(SECOND) // 2,
        "before-closing-line": len(upload_body()) - len(closing()) - 1,
    }


def settled_uploads(share):
    deadline = time.time() + SETTLE
    stored = stored_files(share)
    while time.time() < deadline:  # the server thread may still be writing
        time.sleep(0.3)
        again = stored_files(share)
        if again == stored:
            break
        stored = again
    return {name.split("_", 2)[2]: content for name, content in stored.items()}


@pytest.mark.parametrize("abrupt", [False, True], ids=["fin", "reset"])
@pytest.mark.parametrize("cut", sorted(cut_points()))
def test_an_upload_cut_short_keeps_only_parts_that_closed(server, share, server_temp, cut, abrupt):
    body = upload_body()
    at = cut_points()[cut]
    head = (f"POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary={BOUNDARY}\r\n"
            f"Content-Length: {len(body)}\r\n\r\n").encode()
    sock = connect(server)
    sock.sendall(head + body[:at])
    time.sleep(0.2)  # let the server read what was sent before the peer goes
    leave(sock, abrupt)

    assert server.proc.poll() is None
    assert wait_until_empty(server_temp) == []
    stored = settled_uploads(share)
    _, first_closed = layout()
    # Only a part whose closing delimiter arrived is kept, whole and exact; a
    # part cut short is removed rather than left looking complete.
    assert set(stored) == ({"first.bin"} if at >= first_closed else set())
    if at >= first_closed:
        assert stored["first.bin"] == FIRST
    assert_still_serving(server, share)
