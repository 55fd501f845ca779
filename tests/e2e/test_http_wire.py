"""The wire: status lines, server headers, routing, OPTIONS, errors, bad input."""
import json
import os
import socket
import threading

import pytest

JSON_HEADERS = ["Server", "Date", "X-Content-Type-Options", "Content-Type", "Content-Length"]

META_KEYS = ["App Name", "Tagline", "Version", "Build", "Release Date", "Author", "Company", "Website",
             "Support", "Server", "Runtime", "OS", "IP", "HTTP Port", "WS Port", "Copyright", "License",
             "Terms", "Privacy", "access"]


def test_meta_has_its_twenty_members_in_order_in_ascii_json(server):
    reply = server.get("/api/meta")
    assert reply.status_line == "HTTP/1.0 200 OK"
    assert reply.header_names() == JSON_HEADERS
    assert reply.header("Server") == "Razorezi/2.0.0"
    assert reply.header("Date").endswith(" GMT")
    assert int(reply.header("Content-Length")) == len(reply.body)
    body = reply.body.decode("ascii")
    assert body.startswith('{"App Name": "Razorezi", "Tagline": "Secure LAN File Sharing Made Elegant", ')
    assert "\\u2019" in body and '\\"as is\\"' in body
    meta = json.loads(body, object_pairs_hook=list)
    assert [key for key, _ in meta] == META_KEYS
    values = dict(meta)
    assert values["HTTP Port"] == str(server.port)
    assert values["IP"] == server.host
    assert values["Terms"].split("\n")[2] == "" and not values["Terms"].endswith("\n")
    assert values["Runtime"].startswith("GCC ")
    assert values["Website"].startswith("https://")


@pytest.mark.parametrize("target", ["/nope", "/API/META", "/dl/", "/thumb/", "/dl", "/api/metax"])
def test_unknown_get_paths_get_the_json_404(server, target):
    reply = server.get(target)
    assert reply.status_line == "HTTP/1.0 404 Not Found"
    assert reply.header_names() == JSON_HEADERS
    assert reply.body == b'{"error": "Not found"}'
    assert reply.header("Content-Length") == "22"


@pytest.mark.parametrize("target", ["/api/meta/", "/api/meta//", "/api/meta?x=1", "/api/meta#f",
                                    "http://example.invalid/api/meta", "//h/api/meta", "/api/meta;p"])
def test_get_routing_takes_the_path_of_the_target(server, target):
    assert server.get(target).status == 200


@pytest.mark.parametrize("target", ["/upload/", "/api/files", "/api/meta", "/x"])
def test_unknown_post_paths_get_the_json_404_without_reading_the_body(server, target):
    reply = server.post(target, body=b"ignored")
    assert reply.status == 404
    assert reply.body == b'{"error": "Not found"}'


@pytest.mark.parametrize("target", ["/", "/anything/at/all", "/api/meta", "/upload", "/delete"])
@pytest.mark.parametrize("preflight", [{}, {"Origin": "http://evil.example", "Access-Control-Request-Method": "POST",
                                            "Access-Control-Request-Headers": "content-type"}])
def test_options_answers_any_path_and_invites_no_other_site(server, target, preflight):
    reply = server.request("OPTIONS", target, headers=preflight)
    assert reply.status_line == "HTTP/1.0 200 OK"
    assert reply.header_names() == ["Server", "Date", "X-Content-Type-Options", "Allow"]
    assert reply.header("X-Content-Type-Options") == "nosniff"
    assert reply.header("Allow") == "GET, POST, OPTIONS"
    assert reply.body == b""


@pytest.mark.parametrize("method", ["HEAD", "PUT", "DELETE", "PATCH", "BREW"])
def test_other_methods_get_the_servers_501(server, method):
    reply = server.request(method, "/")
    assert reply.status == 501
    assert reply.header("Access-Control-Allow-Origin") is None
    assert reply.header("Content-Type").startswith("text/html")


@pytest.mark.parametrize("raw, status", [
    (b"GARBAGE\r\n\r\n", 400),
    (b"GET /\r\n\r\n", 400),
    (b"GET / HTTP/1.1\r\nNo colon here\r\n\r\n", 400),
    (b"GET / HTTP/9.9\r\n\r\n", 400),
    (b"GET /" + b"a" * 70000 + b" HTTP/1.1\r\n\r\n", 414),
    (b"GET / HTTP/1.1\r\nX-Big: " + b"b" * 70000 + b"\r\n\r\n", 431),
])
def test_unparseable_requests_get_the_servers_own_error(server, raw, status):
    reply = server.raw(raw)
    assert reply.status == status
    assert reply.header("Access-Control-Allow-Origin") is None


@pytest.mark.parametrize("target", ["//[::1/api/meta", "http://a]b/api/meta"])
def test_unbalanced_host_brackets_end_the_request_without_reply(server, target):
    reply = server.get(target)
    assert reply.status == 0 and reply.body == b""
    assert server.get("/api/meta").status == 200  # the server carries on


def test_percent_escapes_that_are_not_utf8_do_not_hurt(server):
    for target in ["/api/files?path=%ff%fe", "/dl/%c0%af", "/api/files?path=%", "/%00"]:
        assert server.get(target).status in (200, 403, 404)
    assert server.get("/api/meta").status == 200


def test_clients_that_leave_early_do_not_stop_the_server(server):
    for payload in [b"", b"GET /api/me", b"POST /upload HTTP/1.1\r\nContent-Length: 1000000\r\n\r\nabc"]:
        with socket.create_connection((server.host, server.port)) as sock:
            sock.sendall(payload)
    with socket.create_connection((server.host, server.port)) as sock:
        sock.sendall(b"GET /api/meta HTTP/1.1\r\n\r\n")
        sock.shutdown(socket.SHUT_RDWR)
    assert server.get("/api/meta").status == 200


def test_requests_are_served_in_parallel(server):
    idle = [socket.create_connection((server.host, server.port)) for _ in range(20)]
    try:
        results = []

        def fetch():
            results.append(server.get("/api/meta").status)

        threads = [threading.Thread(target=fetch) for _ in range(20)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(30)
        assert results == [200] * 20
    finally:
        for sock in idle:
            sock.close()


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS")


ENDLESS_FRAMING = {
    "chunk extension": b"1;ext=" + b"e" * (32 << 20),         # a chunk-size line that never ends
    "trailers": b"1\r\nx\r\n0\r\nX-Pad: " + b"p" * (32 << 20),  # trailers that never end
}


@pytest.mark.skipif(not os.path.exists("/proc/self/status"), reason="reads the server's memory from /proc")
@pytest.mark.parametrize("kind", list(ENDLESS_FRAMING))
def test_endless_chunk_framing_is_refused_and_never_held_whole(server, kind):
    framing = ENDLESS_FRAMING[kind]
    before = resident_kib(server.pid)
    head = (f"POST /delete HTTP/1.1\r\nHost: {server.host}:{server.port}\r\n"
            "Transfer-Encoding: chunked\r\nContent-Type: application/json\r\n\r\n").encode()
    with socket.create_connection((server.host, server.port), timeout=30) as sock:
        try:
            sock.sendall(head + framing)
        except (BrokenPipeError, ConnectionResetError):
            pass  # refused while still sending: the reply is read below
        reply = b""
        try:
            while chunk := sock.recv(65536):
                reply += chunk
        except ConnectionResetError:
            pass
    assert reply.startswith(b"HTTP/1.0 400 "), reply[:200]
    assert resident_kib(server.pid) - before < 16 * 1024
    assert server.get("/api/meta").status == 200
