"""PIN guessing is throttled: per client address, and across the whole server."""
import json
import re
import time

import pytest

from conftest import Razorezi

PIN = "4821"
WRONG = {"status": 403, "body": {"error": "Wrong PIN"}}
WAIT_TEXT = re.compile(r"^Too many wrong PINs, try again in (\d+) s$")
THROTTLED_HEADERS = ["Server", "Date", "X-Content-Type-Options", "Content-Type", "Content-Length", "Retry-After"]
LOCK = "\U0001F512"


@pytest.fixture
def server(share):
    (share / "a.txt").write_text("a")
    instance = Razorezi(share, pin=PIN)
    yield instance
    instance.stop()


def delete(server, pin, source=None, route="/delete"):
    payload = {"filename": "a.txt", "pin": pin} if route == "/delete" else {"paths": ["a.txt"], "pin": pin}
    return server.post(route, body=json.dumps(payload).encode(), source=source)


def outcome(reply):
    return {"status": reply.status, "body": json.loads(reply.body)}


def seconds_to_wait(reply):
    """The seconds a 429 reply asks for; checks the reply's form on the way."""
    assert reply.status_line == "HTTP/1.0 429 Too Many Requests"
    assert reply.header_names() == THROTTLED_HEADERS
    assert reply.header("Content-Type") == "application/json"
    assert int(reply.header("Content-Length")) == len(reply.body)
    match = WAIT_TEXT.match(json.loads(reply.body)["error"])
    assert match, reply.body
    assert reply.header("Retry-After") == match.group(1)
    return int(match.group(1))


def wait_out(seconds):
    """Sleeps the whole seconds a 429 asked for; they are rounded up, so the wait is then over."""
    time.sleep(seconds)


def test_a_burst_from_one_address_waits_and_the_right_pin_passes_only_after_the_wait(server, share):
    for _ in range(3):
        assert outcome(delete(server, "0000")) == WRONG

    first_wait = [seconds_to_wait(delete(server, pin)) for pin in ["0000", PIN, "0000"]]
    assert all(1 <= wait <= 5 for wait in first_wait), first_wait
    assert (share / "a.txt").exists(), "the right PIN was tested during the wait"
    assert server.wait_for_line(f"  {LOCK} 3 wrong PINs in a row from 127.0.0.1: its next PIN waits 5 s")
    assert server.get("/api/files", source="127.0.0.1").status == 200, "reading needs no PIN and never waits"

    wait_out(max(first_wait))
    assert outcome(delete(server, "0000")) == WRONG  # tested again: the fourth wrong PIN
    grown = seconds_to_wait(delete(server, PIN))
    assert 5 < grown <= 10
    assert (share / "a.txt").exists()

    wait_out(grown)
    assert outcome(delete(server, PIN)) == {"status": 200, "body": {"deleted": "a.txt"}}
    # The right PIN started the address afresh: two mistakes are tested at once again.
    assert outcome(delete(server, "0000")) == WRONG
    assert outcome(delete(server, "0000")) == WRONG
    assert sum(LOCK in line for line in server.stdout_lines) == 1


@pytest.mark.parametrize("routes", [
    ["/delete", "/api/bulk-delete", "/delete"],
    ["/api/bulk-delete", "/api/bulk-delete", "/delete"],
])
def test_wrong_pins_count_across_both_deleting_endpoints(server, share, routes):
    for route in routes:
        assert outcome(delete(server, "9999", route=route)) == WRONG
    for route in ["/delete", "/api/bulk-delete"]:
        assert delete(server, PIN, route=route).status == 429
    assert (share / "a.txt").exists()


def test_other_addresses_are_not_held_up_by_one_that_waits(server, share):
    for _ in range(3):
        delete(server, "0000", source="127.0.0.2")
    assert delete(server, PIN, source="127.0.0.2").status == 429
    assert outcome(delete(server, PIN, source="127.0.0.3")) == {"status": 200, "body": {"deleted": "a.txt"}}


def test_wrong_pins_from_many_addresses_hit_the_servers_ceiling(server, share):
    attackers = [f"127.0.0.{n}" for n in range(2, 7)]
    for _ in range(2):  # two each: no single address reaches its own limit
        for address in attackers:
            assert outcome(delete(server, "0000", source=address)) == WRONG, address

    # Ten wrong PINs in a burst: nobody's PIN is tested now, a newcomer's right one included.
    waits = [seconds_to_wait(delete(server, pin, source=address))
             for pin, address in [(PIN, "127.0.0.9"), ("0000", "127.0.0.10"), (PIN, "127.0.0.1")]]
    assert all(1 <= wait <= 30 for wait in waits), waits
    assert (share / "a.txt").exists()
    assert server.wait_for_line(f"  {LOCK} 10 wrong PINs in a short time, the last from 127.0.0.6")
    assert not any("in a row from" in line for line in server.stdout_lines)

    wait_out(max(waits))
    assert outcome(delete(server, PIN, source="127.0.0.9")) == {"status": 200, "body": {"deleted": "a.txt"}}
