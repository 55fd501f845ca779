"""Access modes: each mode against each route, by status and on disk; the
pin mode's sessions and cookie; the live link refused where visitors may not
watch the share."""
import json
import os
import socket

import pytest

from access_cases import CASES, PIN, POLICY, lay_out
from conftest import Razorezi, require_loopback

MODES = ["full", "view", "dropbox", "pin"]


def start(share, mode):
    return Razorezi(share, pin=PIN, env={"RAZOREZI_ACCESS": mode})


@pytest.fixture
def mode_server(request, share):
    lay_out(share)
    instance = start(share, request.param)
    yield request.param, instance
    instance.stop()


def send(server, case, headers=None):
    _, _, method, target, body, sent, _, _ = case
    return server.request(method, target, body=body, headers=dict(sent, **(headers or {})))


def open_session(server, pin=PIN, source=None):
    return server.post("/api/session", body=json.dumps({"pin": pin}).encode(), source=source)


def session_cookie(server):
    reply = open_session(server)
    assert reply.status == 200, reply.body
    return reply.header("Set-Cookie").split(";", 1)[0]


def expected(mode, use, allowed_status, with_session):
    rule = POLICY[mode][use]
    if rule == "allowed" or (rule == "session" and with_session):
        return allowed_status
    return 401 if rule == "session" else 403


@pytest.mark.parametrize("mode_server", MODES, indirect=True)
def test_each_mode_answers_each_route_as_its_policy_says_and_the_disk_agrees(mode_server, share):
    mode, mode_server = mode_server
    with_session = mode == "pin"
    headers = {"Cookie": session_cookie(mode_server)} if with_session else {}
    wrong = []
    for case in CASES:
        name, use, _, _, _, _, allowed_status, disk = case
        reply = send(mode_server, case, headers)
        want = expected(mode, use, allowed_status, with_session)
        if reply.status != want:
            wrong.append(f"{name}: {reply.status} (wanted {want}) {reply.body[:120]!r}")
        elif want in (401, 403):
            answer = json.loads(reply.body)
            if answer.get("access") != mode or "error" not in answer:
                wrong.append(f"{name}: refusal does not name the mode: {reply.body!r}")
        if disk is not None:
            changed, unchanged = disk
            check = changed if want == allowed_status else unchanged
            if not check(share):
                wrong.append(f"{name}: the disk does not show {'the change' if check is changed else 'no change'}")
    assert not wrong, "\n".join(wrong)


@pytest.mark.parametrize("mode", ["view", "dropbox", "pin"])
def test_what_a_mode_refuses_reveals_no_content(share, mode):
    lay_out(share)
    (share / "secret.txt").write_text("the secret")
    server = start(share, mode)
    try:
        for target in ["/api/files", "/dl/secret.txt", "/dl-bulk?paths=secret.txt"]:
            reply = server.get(target)
            if mode == "view":
                assert reply.status == 200
                continue
            assert reply.status in (401, 403), (target, reply.status)
            assert b"secret" not in reply.body
    finally:
        server.stop()


def test_pin_mode_without_a_session_answers_only_the_shell_and_the_pin_form(share):
    lay_out(share)
    server = start(share, "pin")
    try:
        answered = sorted(case[0] for case in CASES if send(server, case).status not in (401,))
        assert answered == sorted(case[0] for case in CASES if case[1] in ("shell", "session"))
        page = server.get("/").body.decode()
        assert '<meta name="razorezi-access" content="pin">' in page
        assert "a.txt" not in page
    finally:
        server.stop()


def test_the_session_cookie_is_random_httponly_strict_and_lasts_twelve_hours(share):
    server = start(share, "pin")
    try:
        first, second = open_session(server), open_session(server)
        cookies = [reply.header("Set-Cookie") for reply in (first, second)]
        for cookie in cookies:
            name_value, *attributes = [part.strip() for part in cookie.split(";")]
            name, value = name_value.split("=", 1)
            assert name == "razorezi_session"
            assert len(value) == 32 and int(value, 16) >= 0
            assert set(attributes) == {"Path=/", "Max-Age=43200", "HttpOnly", "SameSite=Strict"}
        assert cookies[0] != cookies[1]
        assert first.header("Cache-Control") == "no-store"
        token = cookies[0].split(";", 1)[0]
        assert server.get("/api/files", headers={"Cookie": f"other=1; {token}"}).status == 200
        forged = token[:-1] + ("0" if token[-1] != "0" else "1")
        assert server.get("/api/files", headers={"Cookie": forged}).status == 401
    finally:
        server.stop()


def test_a_wrong_pin_is_refused_and_counts_against_the_throttle(share):
    server = start(share, "pin")
    try:
        statuses = [open_session(server, "0000").status for _ in range(3)]
        assert statuses == [403, 403, 403]
        throttled = open_session(server, PIN)
        assert throttled.status == 429 and throttled.header("Retry-After")
        assert throttled.header("Set-Cookie") is None
        # The throttle is per address: another one still gets in, and delete
        # shares the same count.
        assert open_session(server, source="127.0.0.2").status == 200
    finally:
        server.stop()


def test_a_cookie_from_another_run_is_refused(share):
    first = start(share, "pin")
    try:
        cookie = session_cookie(first)
        assert first.get("/api/files", headers={"Cookie": cookie}).status == 200
    finally:
        first.stop()
    second = start(share, "pin")
    try:
        assert second.get("/api/files", headers={"Cookie": cookie}).status == 401
    finally:
        second.stop()


@pytest.mark.parametrize("mode", MODES)
def test_the_metadata_and_the_running_lines_name_the_mode(share, mode):
    server = start(share, mode)
    try:
        headers = {"Cookie": session_cookie(server)} if mode == "pin" else {}
        assert json.loads(server.get("/api/meta", headers=headers).body)["access"] == mode
        assert server.wait_for_line(f"Access  : {mode} \u2014 ")
        page = server.get("/").body.decode()
        assert f'<meta name="razorezi-access" content="{mode}">' in page
    finally:
        server.stop()


@pytest.mark.parametrize("value", ["readonly", "FULLY", "pin,view"])
def test_an_unknown_access_value_stops_the_console_run_with_a_clear_line(share, value):
    with pytest.raises(AssertionError) as failed:
        start(share, value)
    assert "RAZOREZI_ACCESS must be one of full, view, dropbox or pin" in str(failed.value)


def test_the_access_value_ignores_letter_case(share):
    server = start(share, " View ")
    try:
        assert server.meta()["access"] == "view"
    finally:
        server.stop()


def ws_status(server, port, cookie=None):
    """The status of a WebSocket opening handshake at the hub."""
    url = f"http://{server.host}:{port}"
    require_loopback(url)
    lines = [f"GET / HTTP/1.1", f"Host: {server.host}:{port}", "Upgrade: websocket", "Connection: Upgrade",
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==", "Sec-WebSocket-Version: 13",
             f"Origin: http://{server.host}:{server.port}"]
    if cookie:
        lines.append(f"Cookie: {cookie}")
    with socket.create_connection((server.host, port), timeout=10) as sock:
        sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
        head = b""
        while b"\r\n" not in head:
            chunk = sock.recv(4096)
            if not chunk:
                break
            head += chunk
    return int(head.split(b" ", 2)[1])


@pytest.mark.parametrize("mode,without,with_session", [
    ("full", 101, 101), ("view", 101, 101), ("dropbox", 401, 401), ("pin", 401, 101)])
def test_the_live_link_is_refused_where_visitors_may_not_watch_the_share(share, mode, without, with_session):
    server = start(share, mode)
    try:
        cookie = session_cookie(server) if mode == "pin" else "razorezi_session=" + "0" * 32
        port = json.loads(server.get("/api/meta", headers={"Cookie": cookie}).body)["WS Port"] \
            if mode == "pin" else server.meta()["WS Port"]
        assert ws_status(server, port) == without
        assert ws_status(server, port, cookie) == with_session
    finally:
        server.stop()


def test_a_drop_box_stores_every_upload_at_its_top_whatever_folder_is_named(share):
    from tus_client import create, upload_id
    from upload_client import body_of, post_upload
    (share / "hidden-folder").mkdir()
    server = start(share, "dropbox")
    try:
        reply = post_upload(server, body_of([("a.txt", "A")]), query="?dir=hidden-folder")
        assert reply.status == 200 and b"hidden-folder" not in reply.body
        upload_id(create(server, 1, body=b"B", filename="b.txt", dir="hidden-folder"))
        assert os.listdir(share / "hidden-folder") == []
        assert sorted(name[16:] for name in os.listdir(share) if name != "hidden-folder") == ["a.txt", "b.txt"]
    finally:
        server.stop()
