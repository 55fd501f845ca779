"""Resumable uploads (tus 1.0.0): creation, offsets, termination, expiry,
naming, budgets, confinement, and the staging folder's life."""
import calendar
import email.utils
import io
import json
import os
import re
import shutil
import socket
import time
import urllib.parse
import zipfile

import pytest

from conftest import UNDER_WINE, Razorezi
from tus_client import (STREAM, TUS, VERSION, create, delete, head, metadata, new_upload, offset_of, open_patch,
                        patch, upload_id)
from upload_client import stamp_of

STAGING = ".razorezi-incoming"
PIN = "4821"
STAMP_RE = re.compile(r"^\d{8}_\d{6}_")


def staged(share):
    """The names in the staging folder, which exists only while it holds an upload."""
    folder = share / STAGING
    if not folder.exists():
        return []
    names = sorted(os.listdir(folder))
    assert names, "an empty staging folder is left behind"
    return names


def stored(share):
    """Every path below the share but the staging folder, "/"-separated."""
    found = set()
    for root, dirs, files in os.walk(share):
        if os.path.samefile(root, share) and STAGING in dirs:
            dirs.remove(STAGING)
        for name in dirs + files:
            found.add(os.path.relpath(os.path.join(root, name), share))
    return found


def stored_file(share):
    """The one file stored in the share, by its path."""
    files = [path for path in stored(share) if (share / path).is_file()]
    assert len(files) == 1, files
    return files[0]


def error_of(reply):
    return json.loads(reply.body)["error"]


def assert_tus_reply(reply):
    assert reply.header("Tus-Resumable") == "1.0.0"
    assert not any(name.lower().startswith("access-control-") for name in reply.header_names())


def expires_of(reply):
    return calendar.timegm(email.utils.parsedate(reply.header("Upload-Expires")))


# ---------------------------------------------------------------------------
# The protocol's refusals: each leaves the open upload (10 bytes, 0 written) as it was.

BODY = b"0123456789"
WITH_VERSION = "with version"

REFUSALS = [
    # what, method, target ("upload", "unknown", "bad", "create"), headers, body, status, message
    ("unknown id", "PATCH", "unknown", {"Upload-Offset": "0", "Content-Type": STREAM}, b"x", 404,
     "Upload not found"),
    ("malformed id", "PATCH", "bad", {"Upload-Offset": "0", "Content-Type": STREAM}, b"x", 404, "Upload not found"),
    ("wrong offset", "PATCH", "upload", {"Upload-Offset": "3", "Content-Type": STREAM}, b"x", 409,
     "Upload-Offset 3 does not match the upload's offset 0"),
    ("wrong content type", "PATCH", "upload", {"Upload-Offset": "0", "Content-Type": "application/octet-stream"},
     b"x", 415, "application/offset+octet-stream required"),
    ("no content type", "PATCH", "upload", {"Upload-Offset": "0"}, b"x", 415,
     "application/offset+octet-stream required"),
    ("no Upload-Offset", "PATCH", "upload", {"Content-Type": STREAM}, b"x", 400, "Upload-Offset required"),
    ("negative Upload-Offset", "PATCH", "upload", {"Upload-Offset": "-1", "Content-Type": STREAM}, b"x", 400,
     "Upload-Offset required"),
    ("body past the length", "PATCH", "upload", {"Upload-Offset": "0", "Content-Type": STREAM}, BODY + b"!", 413,
     "The body runs past the upload's length"),
    ("no Tus-Resumable", "PATCH", "upload", {"Upload-Offset": "0", "Content-Type": STREAM, WITH_VERSION: None},
     b"x", 412, "Tus-Resumable 1.0.0 required"),
    ("another version", "PATCH", "upload",
     {"Upload-Offset": "0", "Content-Type": STREAM, "Tus-Resumable": "0.2.2", WITH_VERSION: None}, b"x", 412,
     "Tus-Resumable 1.0.0 required"),
    ("termination without Tus-Resumable", "DELETE", "upload", {WITH_VERSION: None}, b"", 412,
     "Tus-Resumable 1.0.0 required"),
    ("termination of an unknown id", "DELETE", "unknown", {}, b"", 404, "Upload not found"),
    ("creation without Tus-Resumable", "POST", "create", {"Upload-Length": "1", WITH_VERSION: None}, b"", 412,
     "Tus-Resumable 1.0.0 required"),
    ("creation without Upload-Length", "POST", "create", {}, b"", 400, "Upload-Length required"),
    ("creation with a deferred length", "POST", "create", {"Upload-Defer-Length": "1"}, b"", 400,
     "Upload-Length required"),
    ("creation with a bad Upload-Length", "POST", "create", {"Upload-Length": "1e6"}, b"", 400,
     "Upload-Length required"),
    ("creation with bad metadata", "POST", "create", {"Upload-Length": "1", "Upload-Metadata": "filename a.txt"},
     b"", 400, "Invalid Upload-Metadata"),
    ("creation with a name too long", "POST", "create",
     {"Upload-Length": "1", "Upload-Metadata": metadata(filename="n" * 300)}, b"", 400, "File name too long"),
    ("creation body of another type", "POST", "create", {"Upload-Length": "3", "Content-Type": "text/plain"},
     b"abc", 415, "application/offset+octet-stream required"),
    ("creation body past its length", "POST", "create", {"Upload-Length": "2", "Content-Type": STREAM}, b"abc",
     413, "The body runs past the upload's length"),
    ("too large for the disk", "POST", "create", {"Upload-Length": str(2 ** 62)}, b"", 413,
     "Not enough free space"),
]


@pytest.mark.parametrize("what, method, target, headers, body, status, message", REFUSALS,
                         ids=[case[0] for case in REFUSALS])
def test_refusals_change_nothing(server, share, what, method, target, headers, body, status, message):
    upload = new_upload(server, len(BODY), filename="a.txt")
    path = {"upload": TUS + upload, "unknown": TUS + "0" * 32, "bad": TUS + "../" + upload,
            "create": TUS}[target]
    sent = {key: value for key, value in headers.items() if key != WITH_VERSION}
    if WITH_VERSION not in headers:
        sent = dict(VERSION, **sent)
    reply = server.request(method, path, body=body, headers=sent)
    assert reply.status == status
    assert message in error_of(reply)
    assert_tus_reply(reply)
    if status == 412:
        assert reply.header("Tus-Version") == "1.0.0"
    assert offset_of(server, upload) == 0
    assert staged(share) == [upload]
    assert stored(share) == set()


@pytest.mark.parametrize("headers, status", [
    ({}, 404),
    ({"Tus-Resumable": None}, 412),
])
def test_head_refusals_have_no_body(server, headers, status):
    sent = {key: value for key, value in dict(VERSION, **headers).items() if value is not None}
    reply = server.request("HEAD", TUS + "0" * 32, headers=sent)
    assert reply.status == status
    assert reply.body == b""
    assert_tus_reply(reply)


def test_options_tells_the_version_extensions_and_room(server):
    reply = server.request("OPTIONS", TUS)
    assert reply.status == 204
    assert_tus_reply(reply)
    assert reply.header("Tus-Version") == "1.0.0"
    assert set(reply.header("Tus-Extension").split(",")) == {
        "creation", "creation-with-upload", "termination", "expiration"}
    assert int(reply.header("Tus-Max-Size")) > 0
    assert reply.body == b""


# ---------------------------------------------------------------------------
# The life of an upload.

def test_creation_then_patches_move_the_offset_and_store_the_file(server, share):
    content = os.urandom(100_000)
    reply = create(server, len(content), filename="photo.jpg")
    assert_tus_reply(reply)
    assert reply.header("Upload-Offset") == "0"
    upload = upload_id(reply)
    # Never fed, it lasts minutes; each received byte gives it a day.
    assert abs(expires_of(reply) - (time.time() + 120)) < 5
    offsets = []
    for start in range(0, len(content), 30_000):
        reply = patch(server, upload, start, content[start:start + 30_000])
        assert reply.status == 204
        assert_tus_reply(reply)
        offsets.append(int(reply.header("Upload-Offset")))
        assert abs(expires_of(reply) - (time.time() + 24 * 3600)) < 5
        if offsets[-1] < len(content):
            status = head(server, upload)
            assert (status.status, status.header("Upload-Offset"), status.header("Upload-Length")) == (
                200, str(offsets[-1]), str(len(content)))
            assert status.header("Cache-Control") == "no-store"
            assert status.header("Upload-Metadata") == metadata(filename="photo.jpg")
            assert status.header("Upload-Expires") is not None
            assert status.body == b""
    assert offsets == [30_000, 60_000, 90_000, 100_000]
    path = stored_file(share)
    assert STAMP_RE.match(path) and path.endswith("_photo.jpg")
    assert (share / path).read_bytes() == content
    assert staged(share) == []


@pytest.mark.parametrize("sent, declared", [
    (b"whole file", 10),
    (b"first part", 25),
    (b"", 0),
])
def test_creation_with_upload_takes_the_first_bytes(server, share, sent, declared):
    reply = create(server, declared, body=sent, filename="c.txt")
    upload = upload_id(reply)
    assert reply.header("Upload-Offset") == str(len(sent))
    if len(sent) == declared:
        assert (share / stored_file(share)).read_bytes() == sent
        assert staged(share) == []
        return
    assert offset_of(server, upload) == len(sent)
    assert patch(server, upload, len(sent), b"x" * (declared - len(sent))).status == 204
    assert (share / stored_file(share)).read_bytes() == sent + b"x" * (declared - len(sent))


def test_a_finished_upload_still_answers_for_a_client_that_missed_the_reply(server, share):
    upload = new_upload(server, 5, filename="f.txt")
    assert patch(server, upload, 0, b"abcde").status == 204
    status = head(server, upload)
    assert (status.status, status.header("Upload-Offset"), status.header("Upload-Length")) == (200, "5", "5")
    again = patch(server, upload, 5, b"")
    assert (again.status, again.header("Upload-Offset")) == (204, "5")
    assert patch(server, upload, 0, b"abcde").status == 409
    assert delete(server, upload).status == 409
    assert len(stored(share)) == 1


def test_termination_removes_the_staged_bytes(server, share):
    upload = new_upload(server, 100, filename="t.txt")
    assert patch(server, upload, 0, b"x" * 40).status == 204
    assert staged(share) == [upload]
    reply = delete(server, upload)
    assert reply.status == 204
    assert_tus_reply(reply)
    assert staged(share) == []
    assert head(server, upload).status == 404
    assert patch(server, upload, 40, b"y").status == 404
    assert stored(share) == set()


def test_a_cut_patch_keeps_what_arrived(server, share):
    upload = new_upload(server, 100_000, filename="cut.bin")
    content = os.urandom(100_000)
    sock = open_patch(server, upload, 0, 100_000, content[:30_000])
    sock.close()
    deadline = time.time() + 10
    while time.time() < deadline and offset_of(server, upload) != 30_000:
        time.sleep(0.05)
    assert offset_of(server, upload) == 30_000
    assert (share / STAGING / upload).read_bytes() == content[:30_000]
    assert patch(server, upload, 30_000, content[30_000:]).status == 204
    assert (share / stored_file(share)).read_bytes() == content


def test_a_second_writer_is_refused_while_one_writes(server, share):
    upload = new_upload(server, 100, filename="w.txt")
    sock = open_patch(server, upload, 0, 100, b"a" * 10)
    try:
        deadline = time.time() + 10
        while time.time() < deadline and offset_of(server, upload) != 10:
            time.sleep(0.05)
        reply = patch(server, upload, 10, b"b" * 10)
        assert reply.status == 409
        assert "being written" in error_of(reply)
        sock.sendall(b"a" * 90)
        sock.shutdown(socket.SHUT_WR)
        assert sock.recv(65536).startswith(b"HTTP/1.0 204 ")
    finally:
        sock.close()
    assert (share / stored_file(share)).read_bytes() == b"a" * 100


def test_uploads_without_progress_expire(share):
    server = Razorezi(share, env={"RAZOREZI_TUS_EXPIRY_SECONDS": "2"})
    try:
        idle = new_upload(server, 10, filename="idle.txt")
        reply = head(server, idle)
        assert abs(expires_of(reply) - time.time()) <= 3
        # The sweep removes it, nobody asking: at most a second after expiring.
        deadline = time.time() + 10
        while time.time() < deadline and staged(share) != []:
            time.sleep(0.1)
        assert staged(share) == []
        assert head(server, idle).status == 404
        assert patch(server, idle, 0, b"x").status == 404
    finally:
        server.stop()


# ---------------------------------------------------------------------------
# Names.

@pytest.mark.parametrize("filename, expected", [
    ("Trip/day 1/b.jpg", "Trip/day 1/b.jpg"),
    ("../x", "file/x"),
    ("../../../etc/passwd", "file/file/file/etc/passwd"),
    ("/etc/x", "file/etc/x"),
    ("C:\\Windows\\x", "file/Windows/x"),
    pytest.param("a\x01b\r\nc.txt", "a\x01b\r\nc.txt",
                 marks=pytest.mark.skipif(UNDER_WINE, reason="Windows holds no name with a control character")),
    ("..", "file"),
    (".razorezi-incoming/x", "razorezi-incoming/x"),
])
def test_metadata_names_stay_inside_the_share(server, share, tmp_path, filename, expected):
    content = filename.encode("utf-8", "surrogateescape")
    upload = new_upload(server, len(content), filename=filename)
    assert patch(server, upload, 0, content).status == 204
    path = stored_file(share)
    assert path == stamp_of(path) + expected
    assert (share / path).read_bytes() == content
    assert set(os.listdir(tmp_path)) == {"share"}


@pytest.mark.skipif(UNDER_WINE, reason="Windows holds no name with a control character")
def test_an_upload_that_cannot_be_stored_is_reported_with_its_name_escaped(server, share):
    folder_name = "Tr\x1b[2Jip"  # would clear the owner's terminal
    first = new_upload(server, 1, filename=f"{folder_name}/a.txt", batch="escape")
    assert patch(server, first, 0, b"a").status == 204
    [folder] = [name for name in os.listdir(share) if name != STAGING]
    shutil.rmtree(share / folder)
    (share / folder).write_bytes(b"a file where the batch's folder was")
    second = new_upload(server, 1, filename=f"{folder_name}/b.txt", batch="escape")
    reply = patch(server, second, 0, b"b")
    assert reply.status == 500
    deadline = time.time() + 10
    while not any("cannot be stored" in line for line in server.stderr_lines) and time.time() < deadline:
        time.sleep(0.05)
    [line] = [line for line in server.stderr_lines if "cannot be stored" in line]
    assert "\x1b" not in line
    assert "Tr\\x1b[2Jip" in line
    assert (share / folder).read_bytes() == b"a file where the batch's folder was"
    assert staged(share) == []


def test_the_open_folder_of_the_metadata_takes_the_file(server, share):
    (share / "photos" / "2024").mkdir(parents=True)
    cases = [("photos/2024/a.jpg", "photos/2024", "photos/2024/{}a.jpg"),
             ("b.jpg", "photos/2024", "photos/2024/{}b.jpg"),
             ("c.jpg", "missing", "{}c.jpg"),
             ("d.jpg", "../..", "{}d.jpg"),
             ("e.jpg", STAGING, "{}e.jpg")]
    for filename, folder, expected in cases:
        before = stored(share)
        upload = new_upload(server, 1, filename=filename, dir=folder)
        assert patch(server, upload, 0, b"x").status == 204
        [path] = stored(share) - before - {"photos", "photos/2024"}
        assert path == expected.format(stamp_of(path)), filename


def test_a_batch_sent_over_seconds_lands_in_one_time_stamped_folder(server, share):
    names = ["Trip/a.jpg", "Trip/day 2/b.jpg", "Trip/c.jpg"]
    for name in names:
        upload = new_upload(server, 3, filename=name, batch="batch-1")
        assert patch(server, upload, 0, b"abc").status == 204
        time.sleep(1.1)
    [folder] = [name for name in os.listdir(share) if name != STAGING]
    assert STAMP_RE.match(folder) and folder.endswith("_Trip")
    assert stored(share) == {folder, f"{folder}/a.jpg", f"{folder}/day 2", f"{folder}/day 2/b.jpg",
                             f"{folder}/c.jpg"}
    # Another batch gets a stamp of its own.
    upload = new_upload(server, 3, filename="Trip/a.jpg", batch="batch-2")
    assert patch(server, upload, 0, b"abc").status == 204
    assert len([n for n in os.listdir(share) if n.endswith("_Trip")]) == 2


def test_clashing_names_get_a_counter_and_nothing_is_replaced(server, share):
    for _ in range(3):
        upload = new_upload(server, 3, filename="same.txt", batch="one")
        assert patch(server, upload, 0, b"new").status == 204
    names = stored(share)
    [stamp] = {stamp_of(name) for name in names if STAMP_RE.match(name)}
    assert names == {f"{stamp}same.txt", f"1_{stamp}same.txt", f"2_{stamp}same.txt"}
    assert {(share / name).read_bytes() for name in names} == {b"new"}


# ---------------------------------------------------------------------------
# Uploads in progress are no part of the share.

def test_nothing_of_an_upload_in_progress_is_reachable(share):
    (share / "a.txt").write_text("a")
    server = Razorezi(share, pin=PIN)
    try:
        upload = new_upload(server, 10, filename="secret.txt")
        assert patch(server, upload, 0, b"hidden").status == 204
        staged_path = f"{STAGING}/{upload}"
        listing = server.get("/api/files")
        assert [entry["name"] for entry in json.loads(listing.body)["files"]] == ["a.txt"]
        assert server.get("/api/files?path=" + urllib.parse.quote(STAGING)).body == listing.body
        assert server.get("/dl/" + urllib.parse.quote(staged_path)).status == 403
        assert server.get("/thumb/" + urllib.parse.quote(staged_path)).status == 404
        query = "&".join("paths=" + urllib.parse.quote(path) for path in [".", STAGING, staged_path])
        zipped = server.get("/dl-bulk?" + query)
        assert zipped.status == 200
        assert zipfile.ZipFile(io.BytesIO(zipped.body)).namelist() == ["share/a.txt"]
        for route, payload in [("/delete", {"filename": staged_path}), ("/delete", {"filename": STAGING}),
                               ("/api/bulk-delete", {"paths": [STAGING, staged_path]})]:
            reply = server.post(route, body=json.dumps(dict(payload, pin=PIN)).encode())
            assert reply.status in (200, 403), reply.body
        assert (share / STAGING / upload).read_bytes() == b"hidden"
        assert offset_of(server, upload) == 6
    finally:
        server.stop()


@pytest.mark.parametrize("method", ["POST", "PATCH", "DELETE"])
def test_requests_from_other_sites_are_refused(server, share, method):
    upload = new_upload(server, 10, filename="x.txt")
    headers = {"Origin": "http://evil.example"}
    if method == "POST":
        reply = create(server, 5, headers=headers, filename="y.txt")
    elif method == "PATCH":
        reply = patch(server, upload, 0, b"evil", headers=headers)
    else:
        reply = delete(server, upload, headers=headers)
    assert reply.status == 403
    assert error_of(reply) == "Requests from other web sites are refused"
    assert staged(share) == [upload]
    assert offset_of(server, upload) == 0


# ---------------------------------------------------------------------------
# The staging folder's life.

def test_the_staging_folder_goes_at_exit_and_leftovers_at_the_next_start(share):
    server = Razorezi(share)
    upload = new_upload(server, 10, filename="x.txt")
    assert patch(server, upload, 0, b"12345").status == 204
    assert staged(share) == [upload]
    assert server.stop() == 0
    assert not (share / STAGING).exists()

    (share / STAGING / "deep").mkdir(parents=True)
    (share / STAGING / "deep" / "crashed.bin").write_bytes(b"left by a crash")
    (share / "kept.txt").write_text("kept")
    server = Razorezi(share)
    try:
        assert not (share / STAGING).exists()
        assert (share / "kept.txt").read_text() == "kept"
        assert head(server, upload).status == 404
        again = new_upload(server, 3, filename="y.txt")
        assert staged(share) == [again]
    finally:
        server.stop()
