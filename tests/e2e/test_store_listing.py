"""/api/files: the listing reply, its query handling and its JSON style."""
import json
import os

import pytest

from conftest import Razorezi

JSON_HEADERS = ["Server", "Date", "X-Content-Type-Options", "Content-Type", "Content-Length"]


@pytest.fixture(scope="module")
def listing_server(tmp_path_factory):
    share = tmp_path_factory.mktemp("listing") / "share"
    share.mkdir()
    (share / "b.txt").write_bytes(b"12345")
    (share / "A.txt").write_bytes(b"")
    (share / "Zeta").mkdir()
    (share / "alpha").mkdir()
    (share / ".git").mkdir()
    (share / "a b").mkdir()
    (share / "a b" / "in-blank.txt").write_bytes(b"")
    (share / "a+b").mkdir()
    (share / "a+b" / "in-plus.txt").write_bytes(b"")
    os.utime(share / "b.txt", ns=(0, 1_700_000_000_250_000_000))
    server = Razorezi(share)
    yield server
    server.stop()


def names(reply):
    return [entry["name"] for entry in json.loads(reply.body)["files"]]


def test_empty_share_lists_nothing(server):
    reply = server.get("/api/files")
    assert reply.status_line == "HTTP/1.0 200 OK"
    assert reply.header_names() == JSON_HEADERS
    assert reply.body == b'{"files": []}'


def test_root_listing_order_and_exact_descriptor_text(listing_server):
    reply = listing_server.get("/api/files")
    assert names(reply) == ["a b", "a+b", "alpha", "Zeta", "A.txt", "b.txt"]
    assert int(reply.header("Content-Length")) == len(reply.body)
    assert reply.body.endswith(
        b'{"name": "b.txt", "path": "b.txt", "isDir": false, "size": 5, "sizeHuman": "5.0 B", '
        b'"icon": "\\ud83d\\udcc4", "isImage": false, "mtime": 1700000000.25, "mime": "text/plain"}]}')
    assert b'"name": "alpha", "path": "alpha", "isDir": true, "size": 0, "sizeHuman": "", ' \
           b'"icon": "\\ud83d\\udcc1", "isImage": false, "mtime": ' in reply.body


@pytest.mark.parametrize("query, expected", [
    ("", ["a b", "a+b", "alpha", "Zeta", "A.txt", "b.txt"]),
    ("?path=", ["a b", "a+b", "alpha", "Zeta", "A.txt", "b.txt"]),
    ("?path=a+b", ["in-blank.txt"]),
    ("?path=a%20b", ["in-blank.txt"]),
    ("?path=a%2Bb", ["in-plus.txt"]),
    ("?path=a%2Bb&path=a+b", ["in-plus.txt"]),
    ("?path=&path=a+b", ["in-blank.txt"]),
    ("?path=b.txt", ["a b", "a+b", "alpha", "Zeta", "A.txt", "b.txt"]),
    ("?path=nowhere", ["a b", "a+b", "alpha", "Zeta", "A.txt", "b.txt"]),
    ("?path=.git", []),
    ("/?path=a+b", ["in-blank.txt"]),
])
def test_path_parameter_is_form_decoded_first_value_wins(listing_server, query, expected):
    reply = listing_server.get("/api/files" + query)
    assert reply.status == 200
    assert names(reply) == expected


def test_paths_run_from_the_share_not_the_listed_folder(share):
    (share / "photos" / "2024").mkdir(parents=True)
    (share / "photos" / "2024" / "a.jpg").write_bytes(b"x")
    server = Razorezi(share)
    try:
        files = json.loads(server.get("/api/files?path=photos%2F2024").body)["files"]
        assert [(f["path"], f["isImage"], f["mime"]) for f in files] == [("photos/2024/a.jpg", True, "image/jpeg")]
        files = json.loads(server.get("/api/files?path=photos%5C2024").body)["files"]
        assert [f["path"] for f in files] == ["photos/2024/a.jpg"]
    finally:
        server.stop()
