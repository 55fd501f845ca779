"""Only this server's names are answered: a page on a domain that rebinds
to this machine (Host: evil.example) reads, stores and removes nothing, on
any route and on the live link; the machine's real names still work."""
import json
import os
import socket

import pytest

from conftest import Razorezi
from upload_client import BOUNDARY, body_of

PIN = "4821"
MISDIRECTED = (421, {"error": "This server does not answer to that host name"})


@pytest.fixture
def server(share):
    (share / "a.txt").write_text("a")
    (share / "sub").mkdir()
    (share / "sub" / "b.txt").write_text("b")
    instance = Razorezi(share, pin=PIN)
    yield instance
    instance.stop()


def tree(folder):
    return sorted(os.path.relpath(os.path.join(root, name), folder)
                  for root, dirs, files in os.walk(folder) for name in dirs + files)


def send(server, method, target, host, body=b"", content_type=None, origin=None):
    lines = [f"{method} {target} HTTP/1.1", f"Host: {host}"]
    if origin:
        lines.append(f"Origin: {origin}")
    if content_type:
        lines.append(f"Content-Type: {content_type}")
    if body or method == "POST":
        lines.append(f"Content-Length: {len(body)}")
    return server.raw(("\r\n".join(lines) + "\r\n\r\n").encode() + body)


# What a rebinding page would ask for: every route, reading and changing.
REQUESTS = [
    ("GET", "/", b"", None),
    ("GET", "/api/files", b"", None),
    ("GET", "/api/files?path=sub", b"", None),
    ("GET", "/dl/a.txt", b"", None),
    ("GET", "/thumb/a.txt", b"", None),
    ("GET", "/qr", b"", None),
    ("GET", "/api/meta", b"", None),
    ("GET", "/dl-bulk?paths=a.txt", b"", None),
    ("OPTIONS", "/upload", b"", None),
    ("POST", "/upload", body_of([("planted.html", "<script>evil()</script>")]),
     f"multipart/form-data; boundary={BOUNDARY}"),
    ("POST", "/delete", json.dumps({"filename": "a.txt", "pin": PIN}).encode(), "application/json"),
    ("POST", "/api/bulk-delete", json.dumps({"paths": ["a.txt", "sub"], "pin": PIN}).encode(), "application/json"),
    ("POST", "/dl-bulk", json.dumps({"paths": ["a.txt"]}).encode(), "application/json"),
]


@pytest.mark.parametrize("method, target, body, content_type", REQUESTS)
def test_a_foreign_host_is_refused_on_every_route(server, share, method, target, body, content_type):
    before = tree(share)
    host = f"evil.example:{server.port}"
    reply = send(server, method, target, host, body, content_type, origin=f"http://{host}")
    assert reply.status_line == "HTTP/1.0 421 Misdirected Request"
    assert (reply.status, json.loads(reply.body)) == MISDIRECTED
    assert tree(share) == before
    assert server.get("/api/meta").status == 200


def own_names(server):
    name = socket.gethostname()
    return [f"127.0.0.1:{server.port}", f"localhost:{server.port}", f"{name}:{server.port}",
            f"{name.upper()}.local:{server.port}"]


def test_the_machines_own_names_are_served(server):
    for host in own_names(server):
        listing = send(server, "GET", "/api/files", host)
        assert listing.status == 200, host
        assert [entry["name"] for entry in json.loads(listing.body)["files"]] == ["sub", "a.txt"]
        assert send(server, "GET", "/dl/a.txt", host).body == b"a"


def handshake(server, host, origin=None):
    """The status of a WebSocket opening handshake to the hub."""
    ws_port = int(server.meta()["WS Port"])
    lines = ["GET / HTTP/1.1", f"Host: {host}", "Upgrade: websocket", "Connection: Upgrade",
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==", "Sec-WebSocket-Version: 13"]
    if origin:
        lines.append(f"Origin: {origin}")
    with socket.create_connection((server.host, ws_port), timeout=10) as sock:
        sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
        first = sock.recv(4096).split(b"\r\n", 1)[0]
    return int(first.split()[1])


def test_the_live_link_answers_only_this_servers_names_and_pages(server):
    ws_port = int(server.meta()["WS Port"])
    assert handshake(server, f"evil.example:{ws_port}") == 421
    assert handshake(server, f"127.0.0.1:{ws_port}", origin=f"http://evil.example:{server.port}") == 403
    assert handshake(server, f"127.0.0.1:{ws_port}", origin="null") == 403
    assert handshake(server, f"127.0.0.1:{ws_port}", origin=f"http://127.0.0.1:{server.port}") == 101  # the page
    assert handshake(server, f"localhost:{ws_port}") == 101
