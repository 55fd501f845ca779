"""Bulk ZIP download: path sources, member names, ZIP64, replies, temporary files."""
import io
import json
import os
import socket
import subprocess
import time
import urllib.parse
import zipfile

import pytest

from conftest import UNDER_WINE, Razorezi, wine_shows_no_links

ZIP_HEADERS = ["Server", "Date", "X-Content-Type-Options", "Content-Type", "Content-Length", "Content-Disposition"]


@pytest.fixture
def zserver(share, server_temp):
    """A server whose temporary folder is private, so leftovers can be counted."""
    instance = Razorezi(share, env={"TMPDIR": str(server_temp)})
    yield instance
    instance.stop()


def archive(reply):
    assert reply.status == 200, reply.body[:200]
    assert reply.header_names() == ZIP_HEADERS
    assert reply.header("Content-Type") == "application/zip"
    assert reply.header("Content-Disposition") == 'attachment; filename="razorezi_bulk.zip"'
    assert int(reply.header("Content-Length")) == len(reply.body)
    return zipfile.ZipFile(io.BytesIO(reply.body))


def unzip_test(tmp_path, body):
    path = tmp_path / "out.zip"
    path.write_bytes(body)
    result = subprocess.run(["unzip", "-t", "-qq", str(path)], capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr


def contents(zf):
    return [(info.filename, zf.read(info)) for info in zf.infolist()]


def query(*paths):
    return "/dl-bulk?" + urllib.parse.urlencode([("paths", p) for p in paths])


@pytest.fixture
def tree(share):
    (share / "a.txt").write_text("alpha " * 100)
    photos = share / "photos"
    (photos / "raw").mkdir(parents=True)
    (photos / "p1.jpg").write_bytes(os.urandom(70_000))
    (photos / ".env").write_text("SECRET=1")
    (photos / "raw" / "b.nef").write_bytes(b"raw")
    (share / "x").mkdir()
    (share / "x" / "dup.txt").write_text("from x")
    (share / "y").mkdir()
    (share / "y" / "dup.txt").write_text("from y")
    (share / "empty").mkdir()
    (share / "empty" / "inner").mkdir()
    return share


PHOTO_MEMBERS = {"photos/p1.jpg", "photos/.env", "photos/raw/b.nef"}


def test_every_path_source_gives_the_same_archive(zserver, tree, tmp_path):
    form_json = urllib.parse.urlencode({"paths": json.dumps(["a.txt", "photos"])}).encode()
    form_plain = b"paths=a.txt&paths=photos"
    json_body = json.dumps({"paths": ["a.txt", "photos"]}).encode()
    replies = [
        zserver.get(query("a.txt", "photos")),
        zserver.post("/dl-bulk", form_json, {"Content-Type": "application/x-www-form-urlencoded"}),
        zserver.post("/dl-bulk", form_plain, {"Content-Type": "application/x-www-form-urlencoded"}),
        zserver.post("/dl-bulk", json_body, {"Content-Type": "application/json; charset=utf-8"}),
        # The query wins over the body.
        zserver.post(query("a.txt", "photos"), b'{"paths": ["x"]}', {"Content-Type": "application/json"}),
    ]
    for reply in replies:
        zf = archive(reply)
        names = zf.namelist()
        assert names[0] == "a.txt" and set(names[1:]) == PHOTO_MEMBERS
        # A folder's own files come before its subfolders' files.
        assert names[-1] == "photos/raw/b.nef"
        assert zf.read("photos/.env") == b"SECRET=1"
        assert zf.read("a.txt") == (tree / "a.txt").read_bytes()
        assert zf.read("photos/p1.jpg") == (tree / "photos" / "p1.jpg").read_bytes()
        assert all(info.compress_type == zipfile.ZIP_DEFLATED for info in zf.infolist())
    unzip_test(tmp_path, replies[0].body)
    assert zserver.wait_for_line("  \U0001F4E6 Creating ZIP for 2 items...")
    assert zserver.wait_for_line("  \u2705 ZIP served (")


def test_members_are_named_by_file_or_folder_name_and_duplicates_are_kept(zserver, tree, share):
    # Two files of the same name are both kept; a file inside a selected
    # folder is packed once, under that folder.
    zf = archive(zserver.get(query("x/dup.txt", "y/dup.txt", "photos/raw", "photos/raw/b.nef")))
    assert contents(zf) == [("dup.txt", b"from x"), ("dup.txt", b"from y"), ("raw/b.nef", b"raw")]
    # The share folder itself packs everything under its own name.
    for selector in ("", "."):
        body = urllib.parse.urlencode({"paths": json.dumps([selector])}).encode()
        names = archive(zserver.post("/dl-bulk", body)).namelist()
        assert set(names) == {f"share/{p}" for p in ["a.txt", *PHOTO_MEMBERS, "x/dup.txt", "y/dup.txt"]}


def test_non_ascii_names_carry_the_utf8_flag_and_times_survive(zserver, share, tmp_path):
    (share / "café").mkdir()
    (share / "café" / "naïve 😀.txt").write_text("bonjour")
    (share / "plain.txt").write_text("ascii")
    old = share / "old.txt"
    old.write_text("old")
    os.utime(old, (0, 0))  # 1970: before what ZIP can hold
    stamp = time.mktime((2021, 6, 15, 10, 30, 44, 0, 0, -1))
    os.utime(share / "plain.txt", (stamp, stamp))
    reply = zserver.get(query("café", "plain.txt", "old.txt"))
    infos = {info.filename: info for info in archive(reply).infolist()}
    assert set(infos) == {"café/naïve 😀.txt", "plain.txt", "old.txt"}
    assert infos["café/naïve 😀.txt"].flag_bits & 0x800
    assert not infos["plain.txt"].flag_bits & 0x800
    assert infos["plain.txt"].date_time == (2021, 6, 15, 10, 30, 44)
    assert infos["old.txt"].date_time == (1980, 1, 1, 0, 0, 0)
    unzip_test(tmp_path, reply.body)


@wine_shows_no_links
def test_links_to_files_are_followed_links_to_folders_are_not_entered(zserver, share, tmp_path):
    outside = tmp_path / "outside"
    outside.mkdir()
    (outside / "secret.txt").write_text("outside the share")
    folder = share / "f"
    (folder / "sub").mkdir(parents=True)
    (folder / "sub" / "real.txt").write_text("real")
    (folder / "link.txt").symlink_to(folder / "sub" / "real.txt")
    (folder / "dirlink").symlink_to(folder / "sub")
    (folder / "escape.txt").symlink_to(outside / "secret.txt")
    if not UNDER_WINE:  # Windows folders hold no named pipes
        os.mkfifo(folder / "pipe")
    zf = archive(zserver.get(query("f")))
    assert sorted(contents(zf)) == [("f/link.txt", b"real"), ("f/sub/real.txt", b"real")]


def test_empty_selections_give_the_22_byte_archive(zserver, tree):
    for target in (query("empty"), query("missing.txt", "../outside", "/etc/passwd")):
        reply = zserver.get(target)
        assert reply.status == 200 and len(reply.body) == 22
        assert archive(reply).namelist() == []
    assert zserver.wait_for_line("  \u2705 ZIP served (22.0 B)")


def test_requests_without_paths_get_400(zserver, tree):
    cases = [
        ("GET", "/dl-bulk", b"", {}),
        ("GET", "/dl-bulk?paths=", b"", {}),
        ("POST", "/dl-bulk", b"", {}),
        ("POST", "/dl-bulk", b"paths=", {}),
        ("POST", "/dl-bulk", b'{"other": 1}', {"Content-Type": "application/json"}),
        # GET bodies are never read.
        ("GET", "/dl-bulk", b"paths=a.txt", {}),
    ]
    for method, target, body, headers in cases:
        reply = zserver.request(method, target, body=body, headers=headers)
        assert reply.status == 400, (method, target, body)
        assert reply.body == b'{"error": "No paths provided"}'
        assert reply.header("Access-Control-Allow-Origin") is None
    assert not any("Bulk DL POST error" in line for line in zserver.stdout_lines)
    assert not any("Creating ZIP" in line for line in zserver.stdout_lines)


@pytest.mark.parametrize("body,content_type", [
    (b'{"paths": ["a.txt"', "application/json"),
    (b'["a.txt"]', "application/json"),
    (b"paths=\xff\xfe", "application/x-www-form-urlencoded"),
])
def test_unreadable_bodies_print_the_post_error_line_then_400(zserver, tree, body, content_type):
    reply = zserver.post("/dl-bulk", body, {"Content-Type": content_type})
    assert reply.status == 400 and reply.body == b'{"error": "No paths provided"}'
    assert zserver.wait_for_line("  [Razorezi] Bulk DL POST error: ")


@pytest.mark.xfail(UNDER_WINE and os.geteuid() == 0, strict=True,
                   reason="wine shows a POSIX link that leads nowhere as no entry at all")
def test_an_unreadable_file_fails_the_whole_archive(zserver, tree, share, server_temp):
    if os.geteuid() == 0:
        # Root reads every file: a dangling link is the unreadable file then.
        (share / "photos" / "gone.jpg").symlink_to(share / "nowhere.jpg")
    else:
        (share / "photos" / "locked.jpg").write_bytes(b"x")
        (share / "photos" / "locked.jpg").chmod(0)
    reply = zserver.get(query("a.txt", "photos"))
    assert reply.status == 500 and reply.body == b'{"error": "ZIP creation failed"}'
    assert zserver.wait_for_line("  \u274C ZIP error: ")
    assert list(server_temp.iterdir()) == []


def test_no_temporary_file_is_left_after_success_failure_or_a_client_that_leaves(zserver, tree, share, server_temp):
    (share / "big.bin").write_bytes(os.urandom(8 << 20))
    archive(zserver.get(query("a.txt")))
    assert list(server_temp.iterdir()) == []

    with socket.create_connection((zserver.host, zserver.port)) as sock:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        sock.sendall(f"GET {query('big.bin')} HTTP/1.0\r\n\r\n".encode())
        assert sock.recv(100).startswith(b"HTTP/1.0 200")
    assert zserver.wait_for_line("  \u274C ZIP error: ", timeout=20)
    deadline = time.time() + 10
    while list(server_temp.iterdir()) and time.time() < deadline:
        time.sleep(0.05)
    assert list(server_temp.iterdir()) == []
    assert zserver.get("/api/meta").status == 200


def test_a_sparse_file_over_4_gib_is_packed_with_zip64(zserver, share, tmp_path):
    size = (4 << 30) + 4096
    with open(share / "huge.bin", "wb") as handle:
        handle.truncate(size)
        handle.seek(size - 5)
        handle.write(b"tail!")
    reply = zserver.raw(f"GET {query('huge.bin')} HTTP/1.0\r\n\r\n".encode(), timeout=600)
    # The sizes come from the ZIP64 extra field of the central directory.
    info = archive(reply).getinfo("huge.bin")
    assert info.file_size == size and info.compress_size < size
