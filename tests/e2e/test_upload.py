"""Uploads: storage names, clashes, concurrency, cut-off bodies, hostile names, confinement."""
import json
import os
import socket
import threading
import time

import pytest

from conftest import UNDER_WINE
from upload_client import (BOUNDARY, body_of, closing, field_part, file_part, post_upload, saved_entries,
                           stamp_of, stamps_around_now, upload)


def tree(folder):
    """Every path below `folder`, relative, "/"-separated, links not entered."""
    found = set()
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            found.add(os.path.relpath(os.path.join(root, name), folder))
    return found


@pytest.mark.parametrize("sent, stored", [
    ("photo.jpg", "photo.jpg"),
    ("Trip/day 1/a.jpg", "Trip/day 1/a.jpg"),
    ("a?b.txt", "a_b.txt"),
    ("../../x.txt", "file/file/x.txt"),
    ("/x.txt", "file/x.txt"),
    ("..", "file"),
    ("a\\b\\c.txt", "a/b/c.txt"),
    ("C:x.txt", "x.txt"),
    ("caf\u00e9 \U0001F4C1.txt", "caf\u00e9 \U0001F4C1.txt"),
    ("a%2Fb.txt", "a%2Fb.txt"),
])
def test_storage_names_follow_the_rule(server, share, sent, stored):
    [entry] = upload(server, [(sent, b"content of " + sent.encode())])
    stamp = stamp_of(entry)
    assert entry == stamp + stored
    assert (share / entry).read_bytes() == b"content of " + sent.encode()


def test_reply_lists_parts_in_order_with_ascii_json(server, share):
    reply = post_upload(server, body_of([("a.txt", "A"), ("b/c.txt", "C"), ("\u00e9.txt", "E")]))
    assert reply.status == 200
    assert reply.header("Access-Control-Allow-Origin") is None
    assert b"\\u00e9" in reply.body
    saved = saved_entries(reply.body)
    assert [entry[len(stamp_of(entry)):] for entry in saved] == ["a.txt", "b/c.txt", "\u00e9.txt"]
    assert all((share / entry).is_file() for entry in saved)


def test_clashes_get_a_counter_prefix_and_nothing_is_replaced(server, share):
    stamps = stamps_around_now()
    for stamp in stamps:
        (share / (stamp + "photo.jpg")).write_bytes(b"old")
        (share / ("1_" + stamp + "photo.jpg")).write_bytes(b"old one")
        (share / (stamp + "Trip")).mkdir()
        (share / (stamp + "Trip") / "a.jpg").write_bytes(b"old trip")
    saved = upload(server, [("photo.jpg", b"new"), ("Trip/a.jpg", b"new trip")])
    photo, trip = saved
    stamp = stamp_of(trip)  # one stamp for every part of a request
    # Each reply entry names the file that was stored, counter included.
    assert photo == "2_" + stamp + "photo.jpg"
    assert (share / photo).read_bytes() == b"new"
    assert trip == stamp + "Trip/1_a.jpg"
    assert (share / trip).read_bytes() == b"new trip"
    for stamp in stamps:
        assert (share / (stamp + "photo.jpg")).read_bytes() == b"old"
        assert (share / ("1_" + stamp + "photo.jpg")).read_bytes() == b"old one"
        assert (share / (stamp + "Trip") / "a.jpg").read_bytes() == b"old trip"


def test_names_that_sanitize_alike_are_all_kept(server, share):
    names = ["a?b.txt", "a*b.txt", "x:a:b.txt", "a|b.txt", "a<b.txt", "a>b.txt", " a_b.txt.", "a_b.txt", "a\0b.txt"]
    saved = upload(server, [(name, name) for name in names])
    assert all(entry.endswith("a_b.txt") for entry in saved)
    contents = sorted(path.read_text() for path in share.iterdir())
    assert contents == sorted(names)


def test_concurrent_uploads_of_one_name_are_all_stored(server, share):
    count = 100
    results = [None] * count

    def send(index):
        reply = post_upload(server, body_of([("same.txt", f"upload {index}")]))
        results[index] = (reply.status, json.loads(reply.body))

    threads = [threading.Thread(target=send, args=(i,)) for i in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(60)
    assert all(status == 200 and len(body["saved"]) == 1 for status, body in results)
    stored = sorted(path.read_text() for path in share.iterdir())
    assert stored == sorted(f"upload {i}" for i in range(count))
    # Every reply names the file its own request stored.
    for index, (_, body) in enumerate(results):
        assert (share / body["saved"][0]).read_text() == f"upload {index}"


def send_then_leave(server, head, body):
    """Sends a request whose body stops short of its Content-Length, closes
    the sending side and reads the whole reply."""
    with socket.create_connection((server.host, server.port), timeout=30) as sock:
        sock.sendall(head + body)
        sock.shutdown(socket.SHUT_WR)
        reply = b""
        while chunk := sock.recv(65536):
            reply += chunk
    return reply


@pytest.mark.parametrize("cut_name", ["cut.txt", "Trip/day 1/cut.txt"])
def test_a_part_cut_short_is_removed_and_earlier_parts_stay(server, share, cut_name):
    body = body_of([("whole.txt", "complete")])[:-len(closing())]
    body += file_part(cut_name, "")[:-2] + b"only the start" * 1000
    head = (f"POST /upload HTTP/1.1\r\nContent-Type: multipart/form-data; boundary={BOUNDARY}\r\n"
            f"Content-Length: {len(body) + 100000}\r\n\r\n").encode()
    reply = send_then_leave(server, head, body)
    assert reply.startswith(b"HTTP/1.0 200 ")
    saved = saved_entries(reply.partition(b"\r\n\r\n")[2])
    assert [entry[len(stamp_of(entry)):] for entry in saved] == ["whole.txt"]
    assert (share / saved[0]).read_bytes() == b"complete"
    assert tree(share) == {saved[0]}  # neither the cut file nor the folders made for it


def test_a_body_whose_length_ends_inside_a_part_stores_only_closed_parts(server, share):
    body = file_part("first.txt", "one") + file_part("second.txt", "two, never closed")
    reply = post_upload(server, body)
    assert reply.status == 200
    assert [entry[len(stamp_of(entry)):] for entry in saved_entries(reply.body)] == ["first.txt"]
    assert [path.read_bytes() for path in share.iterdir()] == [b"one"]


def test_every_part_of_one_request_shares_one_time_stamp(server, share):
    """The parts arrive more than a second apart, so a stamp read per part
    would differ."""
    first = file_part("Trip/a.jpg", "A")
    rest = file_part("Trip/b.jpg", "B") + file_part("c.jpg", "C") + closing()
    head = (f"POST /upload HTTP/1.1\r\nContent-Type: multipart/form-data; boundary={BOUNDARY}\r\n"
            f"Content-Length: {len(first) + len(rest)}\r\n\r\n").encode()
    with socket.create_connection((server.host, server.port), timeout=30) as sock:
        sock.sendall(head + first)
        time.sleep(1.2)
        sock.sendall(rest)
        reply = b""
        while chunk := sock.recv(65536):
            reply += chunk
    saved = saved_entries(reply.partition(b"\r\n\r\n")[2])
    stamp = stamp_of(saved[0])
    assert saved == [stamp + "Trip/a.jpg", stamp + "Trip/b.jpg", stamp + "c.jpg"]
    assert sorted(os.listdir(share)) == sorted([stamp + "Trip", stamp + "c.jpg"])


@pytest.mark.parametrize("body, expected", [
    (body_of([("a.txt", b"x\r\n")]), b"x\r\n"),
    (body_of([("a.txt", b"before--" + BOUNDARY.encode() + b"after")]), b"before"),
    (body_of([("a.txt", b"-" + BOUNDARY.encode() + b" --" + BOUNDARY[:-1].encode())]),
     b"-" + BOUNDARY.encode() + b" --" + BOUNDARY[:-1].encode()),
    (b"--" + BOUNDARY.encode() + b'\r\nfilename="skipped.txt"\r\nno blank line\r\n' +
     body_of([("a.txt", b"kept")]), b"kept"),
])
def test_content_is_cut_at_the_delimiter_only(server, share, body, expected):
    reply = post_upload(server, body)
    assert reply.status == 200
    [entry] = saved_entries(reply.body)
    assert entry.endswith("_a.txt")
    assert (share / entry).read_bytes() == expected


@pytest.mark.parametrize("body, content_type", [
    (body_of([("a.txt", "x")]), f'multipart/form-data; boundary="{BOUNDARY}"'),
    (body_of([("a.txt", "x")]), f"multipart/form-data; boundary={BOUNDARY}; charset=utf-8"),
    (field_part("note", "just text") + closing(), f"multipart/form-data; boundary={BOUNDARY}"),
    (file_part("", "empty file field") + closing(), f"multipart/form-data; boundary={BOUNDARY}"),
    (b"", f"multipart/form-data; boundary={BOUNDARY}"),
])
def test_bodies_without_a_usable_file_part_store_nothing(server, share, body, content_type):
    reply = server.post("/upload", body=body, headers={"Content-Type": content_type})
    assert reply.status == 200
    assert reply.body == b'{"saved": []}'
    assert tree(share) == set()


@pytest.mark.parametrize("headers, message", [
    ({}, "multipart required"),
    ({"Content-Type": "application/json"}, "multipart required"),
    ({"Content-Type": "Multipart/Form-Data; boundary=x"}, "multipart required"),
    ({"Content-Type": "multipart/form-data"}, "no boundary"),
    ({"Content-Type": "multipart/form-data; boundary=   "}, "no boundary"),
    ({"Content-Type": "multipart/form-data; Boundary=x"}, "no boundary"),
])
def test_requests_that_are_not_multipart_get_400(server, share, headers, message):
    reply = server.post("/upload", body=body_of([("a.txt", "x")]), headers=headers)
    assert reply.status == 400
    assert json.loads(reply.body) == {"error": message}
    assert tree(share) == set()


@pytest.mark.parametrize("bad_name, error", [
    (b"n" * 300 + b".txt", "File name too long"),
    (b"deep/" + b"d" * 300 + b"/x.txt", "File name too long"),
    pytest.param(b"x\r\ny.txt", "Invalid argument",
                 marks=pytest.mark.skipif(not UNDER_WINE, reason="POSIX names may hold control characters")),
])
def test_names_the_file_system_rejects_give_500_and_keep_earlier_parts(server, share, tmp_path, bad_name, error):
    body = file_part("first.txt", "kept") + file_part(bad_name, "bad") + file_part("after.txt", "never") + closing()
    reply = post_upload(server, body)
    assert reply.status == 500
    assert error in json.loads(reply.body)["error"]
    names = {name.split("_", 2)[-1] for name in os.listdir(share)}
    assert "first.txt" in names and "after.txt" not in names
    assert set(os.listdir(tmp_path)) == {"share"}
    assert server.get("/api/meta").status == 200


def test_hostile_names_never_leave_the_share(server, share, tmp_path):
    names = ["../../x", "..\\..\\x", "C:\\x", "C:x", "/etc/x", "//x", "a/../../x", "....//x", ".", "...",
             "\u202e.txt", "con", "x\r\nContent-Type: evil", "-" * 40, "nul\0/..\0/x"]
    if UNDER_WINE:  # Windows holds no name with a control character (see the test above)
        names.remove("x\r\nContent-Type: evil")
    saved = upload(server, [(name, name) for name in names])
    assert len(saved) == len(names)
    assert all(".." not in entry.split("/") for entry in saved)
    assert set(os.listdir(tmp_path)) == {"share"}
    stored = sorted(path.read_bytes().decode() for path in share.rglob("*") if path.is_file())
    assert stored == sorted(names)


@pytest.fixture
def outside(tmp_path):
    folder = tmp_path / "outside"
    folder.mkdir()
    (folder / "victim.txt").write_bytes(b"untouched")
    return folder


def test_planted_links_do_not_carry_uploads_out_of_the_share(server, share, outside):
    for stamp in stamps_around_now():
        os.symlink(outside, share / (stamp + "evil"))
        os.symlink(outside / "victim.txt", share / (stamp + "victim.txt"))
    reply = post_upload(server, body_of([("victim.txt", "overwrite?"), ("evil/x.txt", "escape?")]))
    assert reply.status == 500
    assert sorted(os.listdir(outside)) == ["victim.txt"]
    assert (outside / "victim.txt").read_bytes() == b"untouched"
    clash = [name for name in os.listdir(share) if name.startswith("1_")]
    assert len(clash) == 1 and (share / clash[0]).read_bytes() == b"overwrite?"


def test_links_inside_the_share_are_followed(server, share):
    (share / "real").mkdir()
    for stamp in stamps_around_now():
        os.symlink(share / "real", share / (stamp + "alias"))
    [entry] = upload(server, [("alias/x.txt", "through the alias")])
    assert (share / "real" / "x.txt").read_bytes() == b"through the alias"
    assert entry == stamp_of(entry) + "alias/x.txt"


def test_upload_into_the_open_folder(server, share):
    (share / "photos" / "2024").mkdir(parents=True)
    saved = upload(server, [("photos/2024/a.jpg", "A"), ("b.jpg", "B"), ("photos/2024/Trip/c.jpg", "C")],
                   query="?dir=photos%2F2024")
    stamps = [stamp_of(entry) for entry in saved]
    assert saved == [f"photos/2024/{stamps[0]}a.jpg", f"photos/2024/{stamps[1]}b.jpg",
                     f"photos/2024/{stamps[2]}Trip/c.jpg"]
    assert all((share / entry).is_file() for entry in saved)


@pytest.mark.parametrize("query", ["?dir=missing", "?dir=..%2Foutside", "?dir=a.txt", "?dir=", "?dir=.",
                                   "?dir=link-out"])
def test_a_dir_that_is_no_folder_in_the_share_is_ignored(server, share, outside, query):
    (share / "a.txt").write_text("file")
    os.symlink(outside, share / "link-out")
    [entry] = upload(server, [("x.txt", "X")], query=query)
    assert entry == stamp_of(entry) + "x.txt"
    assert (share / entry).read_text() == "X"
    assert sorted(os.listdir(outside)) == ["victim.txt"]
