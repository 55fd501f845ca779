"""The shared text board over HTTP and the hub: limits, refusals, PIN, events."""
import asyncio
import json
import time
from concurrent.futures import ThreadPoolExecutor

import pytest
import websockets

from conftest import Razorezi, require_loopback
from upload_client import upload

PIN = "4821"
WAIT = 20  # generous: only a broken hub ever waits this long
ENTRY_LIMIT = 64 * 1024
PHONE = ("Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/120.0 Mobile Safari/537.36")
# The sanitizer keeps freed blocks in a quarantine before reuse; a small one
# keeps the resident size a measure of what the program itself holds.
SANITIZER = {"ASAN_OPTIONS": "detect_leaks=0:quarantine_size_mb=1:allocator_release_to_os_interval_ms=500"}


@pytest.fixture
def server(share):
    instance = Razorezi(share, pin=PIN)
    yield instance
    instance.stop()


def post_text(server, text, source=None, headers=None):
    body = text if isinstance(text, bytes) else json.dumps({"text": text}).encode()
    reply = server.post("/api/text", body=body, headers=dict({"Content-Type": "application/json"}, **(headers or {})),
                        source=source)
    return reply.status, json.loads(reply.body) if reply.body else None, reply


def upload_one(server, name):
    upload(server, [(name, "x")])


def entries(server):
    reply = server.get("/api/text")
    assert reply.status == 200
    return json.loads(reply.body)["entries"]


def with_pin(server, method, target, pin, source=None):
    reply = server.request(method, target, body=json.dumps({"pin": pin}).encode(), source=source)
    return reply.status, json.loads(reply.body)


def test_a_posted_text_is_listed_newest_first_with_sender_device_and_time(server):
    before = int(time.time())
    assert post_text(server, "first")[0] == 201
    status, body, _ = post_text(server, "second \u00e9\U0001F600", headers={"User-Agent": PHONE})
    assert status == 201
    listed = entries(server)
    assert [e["text"] for e in listed] == ["second \u00e9\U0001F600", "first"]
    assert listed[0] == body["entry"]
    assert listed[0]["from"] == "127.0.0.1" and listed[0]["device"] == "Android phone"
    assert listed[1]["device"] == ""
    assert before <= listed[0]["time"] <= time.time() + 1
    assert listed[0]["id"] > listed[1]["id"]


def test_the_console_shows_received_texts_escaped_on_one_line(server):
    assert post_text(server, "line one\nline two\x1b[2J")[0] == 201
    assert server.wait_for_line("Text from 127.0.0.1: line one\\x0aline two\\x1b[2J")


BAD_TEXTS = [
    # (what is sent, status, words the error must hold)
    (json.dumps({"text": "a" * (ENTRY_LIMIT + 1)}).encode(), 413, "too long"),
    (b'{"text": "caf\xc3"}', 400, "UTF-8"),
    (b'{"text": "\xed\xa0\x80"}', 400, "UTF-8"),
    (b'{"text": "\\ud800"}', 400, "invalid JSON"),  # a lone surrogate is no character
    (json.dumps({"text": ""}).encode(), 400, "empty"),
    (json.dumps({"text": 5}).encode(), 400, "text"),
    (json.dumps({"words": "hi"}).encode(), 400, "text"),
    (b"not json", 400, "invalid JSON"),
    (b"", 400, "invalid JSON"),
]


def test_bad_texts_are_refused_with_a_clear_error_and_change_nothing(server):
    for number, (body, status, words) in enumerate(BAD_TEXTS, start=2):
        got, reply, _ = post_text(server, body, source=f"127.0.0.{number}")
        assert got == status and words in reply["error"], (body[:40], got, reply)
    assert entries(server) == []
    # Exactly at the limit is taken whole.
    assert post_text(server, "a" * ENTRY_LIMIT)[0] == 201
    assert len(entries(server)[0]["text"]) == ENTRY_LIMIT


def test_a_body_far_past_any_text_is_refused_before_it_is_read(server):
    status, _, _ = post_text(server, b'{"text": "' + b"a" * (1024 * 1024) + b'"}')
    assert status == 413


def test_the_201st_entry_drops_the_oldest(share):
    server = Razorezi(share, pin=PIN, env={"RAZOREZI_TEST_TEXT_BURST": "1000"})
    try:
        for n in range(1, 202):
            assert post_text(server, f"text {n}")[0] == 201
        listed = entries(server)
        assert len(listed) == 200
        assert listed[0]["text"] == "text 201" and listed[-1]["text"] == "text 2"
    finally:
        server.stop()


def test_past_the_burst_an_address_waits_and_another_still_posts(server):
    for n in range(10):
        assert post_text(server, f"burst {n}")[0] == 201
    status, body, reply = post_text(server, "one too many")
    assert status == 429 and "try again" in body["error"]
    assert reply.header("Retry-After") == "1"
    assert post_text(server, "from elsewhere", source="127.0.0.2")[0] == 201
    assert [e["text"] for e in entries(server)][:2] == ["from elsewhere", "burst 9"]


def test_posts_from_another_site_or_for_another_host_are_refused(server):
    cross_site = [{"Origin": "http://evil.example"}, {"Sec-Fetch-Site": "cross-site"}]
    for headers in cross_site:
        status, _, _ = post_text(server, "forged", headers=headers)
        assert status == 403, headers
    body = json.dumps({"text": "rebound"}).encode()
    raw = (b"POST /api/text HTTP/1.1\r\nHost: attacker.example\r\nContent-Type: application/json\r\n"
           b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)
    assert server.raw(raw).status == 421
    for method, target in [("DELETE", "/api/text/1"), ("POST", "/api/text/clear")]:
        reply = server.request(method, target, body=json.dumps({"pin": PIN}).encode(),
                               headers={"Origin": "http://evil.example"})
        assert reply.status == 403, target
    assert entries(server) == []


def test_delete_and_clear_need_the_pin(server):
    ids = [post_text(server, text)[1]["entry"]["id"] for text in ("keep", "drop", "also")]
    assert with_pin(server, "DELETE", f"/api/text/{ids[1]}", "0000") == (403, {"error": "Wrong PIN"})
    assert with_pin(server, "POST", "/api/text/clear", "0000", source="127.0.0.2") == (403, {"error": "Wrong PIN"})
    assert len(entries(server)) == 3
    assert with_pin(server, "DELETE", f"/api/text/{ids[1]}", PIN) == (200, {"deleted": ids[1]})
    assert [e["text"] for e in entries(server)] == ["also", "keep"]
    for target in (f"/api/text/{ids[1]}", "/api/text/x1", "/api/text/"):
        status, body = with_pin(server, "DELETE", target, PIN)
        assert status == 404 and "No such text" in body["error"], target
    assert with_pin(server, "POST", "/api/text/clear", PIN) == (200, {"cleared": 2})
    assert entries(server) == []


def test_wrong_pins_on_the_board_count_against_the_pin_throttle(server):
    post_text(server, "guarded")
    for _ in range(3):
        assert with_pin(server, "POST", "/api/text/clear", "0000", source="127.0.0.3")[0] == 403
    status, body = with_pin(server, "POST", "/api/text/clear", PIN, source="127.0.0.3")
    assert status == 429 and "wrong PINs" in body["error"]
    assert len(entries(server)) == 1


def ws_url(server):
    url = f"ws://{server.host}:{server.meta()['WS Port']}"
    require_loopback(url)
    return url


async def in_thread(call, *args):
    return await asyncio.get_running_loop().run_in_executor(None, call, *args)


async def next_event(client):
    return json.loads(await asyncio.wait_for(client.recv(), WAIT))


def test_the_hub_carries_board_changes_and_greets_late_pages_with_the_board(server):
    async def scenario():
        early = await websockets.connect(ws_url(server), ping_interval=None)
        await asyncio.sleep(0.1)
        _, posted, _ = await in_thread(post_text, server, "<img src=x onerror=alert(1)>")
        added = await next_event(early)
        assert added == {"event": "text-added", "entry": posted["entry"]}
        await in_thread(post_text, server, "second")
        await next_event(early)

        late = await websockets.connect(ws_url(server), ping_interval=None)
        welcome = await next_event(late)
        assert welcome["event"] == "text-board" and welcome["sent"] == []
        assert [e["text"] for e in welcome["entries"]] == ["second", "<img src=x onerror=alert(1)>"]

        first_id = posted["entry"]["id"]
        await in_thread(with_pin, server, "DELETE", f"/api/text/{first_id}", PIN)
        for client in (early, late):
            assert await next_event(client) == {"event": "text-removed", "ids": [first_id]}
        await early.close()
        await late.close()
    asyncio.run(scenario())


def test_texts_posted_in_a_burst_each_reach_the_pages_unlike_paced_refreshes(server):
    """Refresh events within a second are held as one; texts carry content
    and must each arrive, in order, whatever else is sent beside them."""
    async def scenario():
        page = await websockets.connect(ws_url(server), ping_interval=None)
        await asyncio.sleep(0.1)
        texts = [f"burst {n}" for n in range(5)]
        for text in texts:
            await in_thread(post_text, server, text)
            await in_thread(upload_one, server, text.replace(" ", "-") + ".txt")
        seen = []
        while len(seen) < len(texts):
            event = await next_event(page)
            if event["event"] == "text-added":
                seen.append(event["entry"]["text"])
        assert seen == texts
        await page.close()
    asyncio.run(scenario())


def test_an_empty_board_greets_nobody(server):
    async def scenario():
        client = await websockets.connect(ws_url(server), ping_interval=None)
        with pytest.raises(asyncio.TimeoutError):
            await asyncio.wait_for(client.recv(), 0.5)
        await client.close()
    asyncio.run(scenario())


def resident_kib(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    raise AssertionError("no VmRSS")


def test_memory_stays_bounded_after_ten_thousand_posts(share):
    server = Razorezi(share, pin=PIN, env=dict(SANITIZER, RAZOREZI_TEST_TEXT_BURST="100000"))
    try:
        text = "x" * 1000  # 10,000 kept would be some 10 MB

        def post_many(start, end):
            for n in range(start, end, 4):
                assert post_text(server, f"{n} {text}")[0] == 201

        def post_range(end):
            with ThreadPoolExecutor(4) as pool:
                list(pool.map(post_many, range(4), [end] * 4))
        # Idle is measured once the server has warmed up: its loops, its
        # allocator's caches and a full board; what follows must not grow.
        post_range(250)
        time.sleep(1)
        idle = resident_kib(server.pid)
        post_range(10_000)
        assert len(entries(server)) == 200
        deadline = time.time() + 20
        while resident_kib(server.pid) - idle >= 8 * 1024 and time.time() < deadline:
            time.sleep(0.5)
        assert resident_kib(server.pid) - idle < 8 * 1024, (idle, resident_kib(server.pid))
    finally:
        server.stop()
