"""Deletion with PIN: single and bulk, statuses and bodies, confinement, links, bad JSON."""
import json
import os

import pytest

from conftest import Razorezi, wine_shows_no_links

PIN = "4821"


@pytest.fixture
def server(share):
    instance = Razorezi(share, pin=PIN)
    yield instance
    instance.stop()


@pytest.fixture
def outside(tmp_path):
    folder = tmp_path / "outside"
    folder.mkdir()
    (folder / "victim.txt").write_text("untouched")
    return folder


def post_json(server, route, payload):
    body = payload if isinstance(payload, bytes) else json.dumps(payload).encode()
    reply = server.post(route, body=body, headers={"Content-Type": "application/json"})
    return reply.status, json.loads(reply.body) if reply.body else None


def populate(share):
    (share / "a.txt").write_text("a")
    (share / "photos" / "summer").mkdir(parents=True)
    (share / "photos" / "b.jpg").write_text("b")
    (share / "photos" / "summer" / "c.jpg").write_text("c")
    (share / "sub").mkdir()


WRONG_PINS = ["4822", "", " 4821", "4821 ", "48210", "\u0664\u0668\u0662\u0661", 4822, 4821.0, None, True, ["4821"]]

WRONG_PIN_REQUESTS = [
    ("/delete", {"filename": "../outside/victim.txt"}),
    ("/delete", {"filename": "a.txt"}),
    ("/api/bulk-delete", {"paths": ["a.txt", "../outside/victim.txt"]}),
    ("/api/bulk-delete", {"paths": []}),
]


@pytest.mark.parametrize("pin", WRONG_PINS)
def test_a_wrong_pin_is_refused_before_any_path_is_looked_at(server, share, outside, pin):
    populate(share)
    # Each request from an address of its own: repeated wrong PINs from one
    # address would be throttled (test_pin_throttle.py).
    for number, (route, payload) in enumerate(WRONG_PIN_REQUESTS, start=2):
        body = dict(payload, pin=pin) if pin is not None else payload
        reply = server.post(route, body=json.dumps(body).encode(), source=f"127.0.0.{number}")
        assert (reply.status, json.loads(reply.body)) == (403, {"error": "Wrong PIN"}), (route, payload)
    assert (share / "a.txt").exists() and (outside / "victim.txt").exists()


def test_pin_letter_case_matters(tmp_path, share):
    (share / "a.txt").write_text("a")
    instance = Razorezi(share, pin="AbCd")
    try:
        assert post_json(instance, "/delete", {"filename": "a.txt", "pin": "abcd"})[0] == 403
        assert post_json(instance, "/delete", {"filename": "a.txt", "pin": "AbCd"}) == (200, {"deleted": "a.txt"})
    finally:
        instance.stop()


def test_an_integer_pin_counts_as_its_digits(server, share):
    populate(share)
    assert post_json(server, "/delete", {"pin": int(PIN), "filename": "a.txt"}) == (200, {"deleted": "a.txt"})


@pytest.mark.parametrize("filename", ["", ".", "sub/..", "./", "photos/../", "/", "../share", "nope.txt",
                                      "../outside/victim.txt", "/etc/passwd", "photos/missing"])
def test_share_itself_missing_and_outside_paths_are_denied(server, share, outside, filename):
    populate(share)
    before = {str(p) for p in share.rglob("*")}
    reply = post_json(server, "/delete", {"filename": filename, "pin": PIN})
    assert reply == (403, {"error": "Access denied or file not found"})
    assert {str(p) for p in share.rglob("*")} == before
    assert (outside / "victim.txt").exists()


@wine_shows_no_links
def test_deleting_a_folder_removes_all_of_it_but_not_what_links_point_to(server, share, outside):
    populate(share)
    os.symlink(outside, share / "photos" / "summer" / "link-out")
    os.symlink(outside / "victim.txt", share / "photos" / "file-link")
    assert post_json(server, "/delete", {"filename": "photos", "pin": PIN}) == (200, {"deleted": "photos"})
    assert sorted(os.listdir(share)) == ["a.txt", "sub"]
    assert (outside / "victim.txt").read_text() == "untouched"


def test_deleted_echoes_the_filename_as_sent(server, share):
    populate(share)
    reply = server.post("/delete", body=json.dumps({"filename": "photos\\summer\\c.jpg", "pin": PIN}).encode())
    assert reply.status == 200
    assert reply.body == b'{"deleted": "photos\\\\summer\\\\c.jpg"}'
    assert not (share / "photos" / "summer" / "c.jpg").exists()


def test_a_link_inside_the_share_deletes_its_target(server, share):
    populate(share)
    os.symlink(share / "a.txt", share / "alias")
    assert post_json(server, "/delete", {"filename": "alias", "pin": PIN}) == (200, {"deleted": "alias"})
    assert not (share / "a.txt").exists()
    assert os.path.islink(share / "alias")


@pytest.mark.parametrize("paths, deleted, remaining", [
    (["a.txt", "missing.txt", "../x", "a.txt"], ["a.txt"], {"photos", "sub"}),
    (["photos", "photos/b.jpg"], ["photos"], {"a.txt", "sub"}),
    (["sub", "", ".", "photos/..", 7, None, ["a.txt"], {"a.txt": 1}], ["sub"], {"a.txt", "photos"}),
    (["photos/summer/c.jpg", "photos\\b.jpg"], ["photos/summer/c.jpg", "photos\\b.jpg"], {"a.txt", "photos", "sub"}),
])
def test_bulk_delete_removes_in_order_and_skips_silently(server, share, paths, deleted, remaining):
    populate(share)
    assert post_json(server, "/api/bulk-delete", {"pin": PIN, "paths": paths}) == \
        (200, {"deleted": deleted, "errors": []})
    assert set(os.listdir(share)) == remaining


@pytest.mark.parametrize("payload", [{"pin": PIN}, {"pin": PIN, "paths": []}, {"pin": PIN, "paths": "a.txt"},
                                     {"pin": PIN, "paths": {"a.txt": True}}, {"pin": PIN, "paths": ["nope"]}])
def test_bulk_delete_with_nothing_to_remove(server, share, payload):
    populate(share)
    reply = server.post("/api/bulk-delete", body=json.dumps(payload).encode())
    assert reply.status == 200
    assert reply.body == b'{"deleted": [], "errors": []}'
    assert (share / "a.txt").exists()


NOT_AN_OBJECT = [
    b"", b"   ", b"{", b"pin=4821", b"{'pin': '4821'}", b'{"pin": "4821", "filename": "a.txt"} x',
    b'{"pin": "4821", "filename": "a\xff.txt"}', b"[" * 100000 + b"]" * 100000,
    b'["4821", "a.txt"]', b'"a.txt"', b"4821", b"null",
]


@pytest.mark.parametrize("route", ["/delete", "/api/bulk-delete"])
def test_bodies_that_are_not_a_json_object_get_400(server, share, route):
    populate(share)
    for body in NOT_AN_OBJECT:
        assert post_json(server, route, body) == (400, {"error": "invalid JSON"}), body[:40]
    assert (share / "a.txt").exists()


@pytest.mark.parametrize("encoding", ["utf-8-sig", "utf-16", "utf-16-le", "utf-16-be", "utf-32", "utf-32-le"])
def test_json_bodies_in_other_unicode_encodings(server, share, encoding):
    (share / "caf\u00e9 \U0001F4C1.txt").write_text("x")
    body = json.dumps({"filename": "caf\u00e9 \U0001F4C1.txt", "pin": PIN}, ensure_ascii=False).encode(encoding)
    status, reply = post_json(server, "/delete", body)
    assert (status, reply) == (200, {"deleted": "caf\u00e9 \U0001F4C1.txt"})
    assert os.listdir(share) == []


def test_an_oversized_body_is_refused_unread(server, share):
    populate(share)
    reply = server.raw(b"POST /delete HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n{}")
    assert reply.status == 413
    assert (share / "a.txt").exists()
