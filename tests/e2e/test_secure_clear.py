"""Secure mode in clear: only the way to trust this computer is answered;
every other route of the server and the live link are sent to https (308)
before anything is listed, read, written or deleted."""
import base64
import json
import pathlib
import socket

import pytest

from secure_client import SecureServer, files_under
from upload_client import BOUNDARY, body_of

LOGO = pathlib.Path(__file__).resolve().parents[2] / "resources" / "razorezi_logo.png"
PIN = "1234"
SECRET = b"not for the wire"
MULTIPART = {"Content-Type": f"multipart/form-data; boundary={BOUNDARY}"}
JSON = {"Content-Type": "application/json"}
TUS = {"Tus-Resumable": "1.0.0"}

# (method, target, body, headers): every route of the server, as the page or
# a tool would ask for it.
REDIRECTED = [
    ("GET", "/", b"", {}),
    ("GET", "/index.html", b"", {}),
    ("GET", "/api/files", b"", {}),
    ("GET", "/api/files?path=inner", b"", {}),
    ("GET", "/qr", b"", {}),
    ("GET", "/manifest.json", b"", {}),
    ("GET", "/sw.js", b"", {}),
    ("GET", "/api/meta", b"", {}),
    ("GET", "/dl/secret.txt", b"", {}),
    ("GET", "/thumb/picture.png", b"", {}),
    ("GET", "/dl-bulk?paths=secret.txt", b"", {}),
    ("GET", "/no/such/route", b"", {}),
    ("POST", "/upload", body_of([("uploaded.txt", b"written in clear")]), MULTIPART),
    ("POST", "/delete", json.dumps({"filename": "secret.txt", "pin": PIN}).encode(), JSON),
    ("POST", "/api/bulk-delete", json.dumps({"paths": ["secret.txt", "inner"], "pin": PIN}).encode(), JSON),
    ("POST", "/dl-bulk", json.dumps({"paths": ["secret.txt"]}).encode(), JSON),
    ("POST", "/api/tus/", b"", dict(TUS, **{"Upload-Length": "5",
                                            "Upload-Metadata": "filename " + base64.b64encode(b"tus.txt").decode()})),
    ("POST", "/api/tus", b"", dict(TUS, **{"Upload-Length": "5"})),
    ("PATCH", "/api/tus/0123456789abcdef", b"hello", dict(TUS, **{"Upload-Offset": "0",
                                                                   "Content-Type": "application/offset+octet-stream"})),
    ("HEAD", "/api/tus/0123456789abcdef", b"", TUS),
    ("DELETE", "/api/tus/0123456789abcdef", b"", TUS),
    ("OPTIONS", "/api/tus/", b"", TUS),
    ("OPTIONS", "/api/files", b"", {}),
]

WAY_IN = [
    ("/trust", "text/html; charset=utf-8"),
    ("/trust/", "text/html; charset=utf-8"),
    ("/trust/ca.crt", "application/x-x509-ca-cert"),
    ("/trust/razorezi.mobileconfig", "application/x-apple-aspen-config"),
    ("/logo.png", "image/png"),
    ("/favicon.ico", None),
]


@pytest.fixture(scope="module")
def secure(tmp_path_factory):
    root = tmp_path_factory.mktemp("clear")
    share = root / "share"
    (share / "inner").mkdir(parents=True)
    (share / "secret.txt").write_bytes(SECRET)
    (share / "inner" / "deep.txt").write_bytes(SECRET)
    (share / "picture.png").write_bytes(LOGO.read_bytes())
    config = root / "config"
    config.mkdir()
    instance = SecureServer(share, config)
    instance.share = share
    yield instance
    instance.stop()


@pytest.mark.parametrize("method,target,body,headers", REDIRECTED, ids=[f"{m} {t}" for m, t, _, _ in REDIRECTED])
def test_everything_else_in_clear_goes_to_https_and_touches_nothing(secure, method, target, body, headers):
    before = files_under(secure.share)
    reply = secure.request(method, target, body=body, headers=headers)
    assert reply.status == 308, (reply.status_line, reply.body)
    assert reply.header("Location") == f"https://{secure.host}:{secure.port}{target}"
    assert SECRET not in reply.body and b"secret.txt" not in reply.body and b"deep.txt" not in reply.body
    assert files_under(secure.share) == before


@pytest.mark.parametrize("target,media_type", WAY_IN)
def test_the_way_in_is_answered_in_clear(secure, target, media_type):
    reply = secure.get(target)
    assert reply.status == 200, reply.status_line
    if media_type:
        assert reply.header("Content-Type") == media_type
    assert SECRET not in reply.body and b"secret.txt" not in reply.body


def test_the_same_routes_over_tls_do_answer(secure):
    listing = secure.tls_request("GET", "/api/files")
    assert listing.status == 200 and b"secret.txt" in listing.body
    assert secure.tls_request("GET", "/dl/secret.txt").body == SECRET


def test_a_request_without_host_goes_to_the_shown_address(secure):
    reply = secure.raw(b"GET /api/files HTTP/1.0\r\n\r\n")
    assert reply.status == 308
    assert reply.header("Location") == f"https://{secure.host}:{secure.port}/api/files"


def test_a_foreign_host_is_refused_before_any_redirect(secure):
    reply = secure.raw(b"GET /api/files HTTP/1.1\r\nHost: evil.example\r\n\r\n")
    assert reply.status == 421 and reply.header("Location") is None


def hub_port(secure):
    meta = json.loads(secure.tls_request("GET", "/api/meta").body)
    return int(meta["WS Port"])


def test_the_live_link_in_clear_goes_to_wss(secure):
    port = hub_port(secure)
    upgrade = (f"GET / HTTP/1.1\r\nHost: {secure.host}:{port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n").encode()
    with socket.create_connection((secure.host, port), timeout=10) as sock:
        sock.sendall(upgrade)
        reply = b""
        while chunk := sock.recv(65536):
            reply += chunk
    head = reply.decode("latin-1")
    assert head.startswith("HTTP/1.1 308"), head
    assert f"Location: https://{secure.host}:{port}/" in head
    assert "101" not in head.split("\r\n", 1)[0]


def test_the_live_link_over_tls_opens_and_hears_changes(secure):
    import asyncio
    import ssl
    import websockets

    async def listen_for_upload():
        context = ssl.create_default_context(cafile=str(secure.ca_file))
        origin = f"https://{secure.host}:{secure.port}"
        async with websockets.connect(f"wss://{secure.host}:{hub_port(secure)}/", ssl=context, origin=origin) as link:
            await asyncio.sleep(0.3)
            body = body_of([("heard.txt", b"over tls")])
            reply = await asyncio.get_running_loop().run_in_executor(None, lambda: secure.tls_request(
                "POST", "/upload", body=body, headers=dict(MULTIPART, Origin=origin)))
            assert reply.status == 200, reply.body
            return await asyncio.wait_for(link.recv(), timeout=10)

    message = asyncio.run(listen_for_upload())
    assert message
    (saved,) = [path for path in secure.share.rglob("*heard.txt")]
    assert saved.read_bytes() == b"over tls"
