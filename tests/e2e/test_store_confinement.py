"""Planted links, swapped folders, pipes and deep trees against every endpoint
that names a path: nothing outside the share is read, listed, packed or removed."""
import io
import json
import os
import subprocess
import threading
import time
import urllib.parse
import zipfile

import pytest

from conftest import UNDER_WINE, Razorezi
from upload_client import body_of, post_upload, saved_entries

PIN = "4321"
SECRET = b"TOP-SECRET-CONTENT"
INSIDE = b"inside"
# The smallest valid PNG (1 x 1, grey), so thumbnails have something to decode.
PNG = bytes.fromhex(
    "89504e470d0a1a0a0000000d4948445200000001000000010800000000"
    "3a7e9b550000000a4944415408d763600000000200015e2c3d1c0000000049454e44ae426082")


def q(path):
    return urllib.parse.quote(path, safe="")


def post_json(server, route, payload):
    reply = server.post(route, body=json.dumps(payload).encode(), headers={"Content-Type": "application/json"})
    return reply.status, json.loads(reply.body)


def snapshot(folder):
    """Every path below `folder` with its bytes (None for folders)."""
    seen = {}
    for base, dirs, files in os.walk(folder):
        for name in dirs:
            seen[os.path.relpath(os.path.join(base, name), folder)] = None
        for name in files:
            path = os.path.join(base, name)
            seen[os.path.relpath(path, folder)] = open(path, "rb").read()
    return seen


def members(zip_bytes):
    with zipfile.ZipFile(io.BytesIO(zip_bytes)) as archive:
        return {name: archive.read(name) for name in archive.namelist()}


@pytest.fixture
def planted(tmp_path):
    root = tmp_path
    share, outside = root / "share", root / "outside"
    (share / "sub").mkdir(parents=True)
    (share / "sub" / "a.txt").write_bytes(INSIDE)
    (share / "sub" / "pic.png").write_bytes(PNG)
    (outside / "dir").mkdir(parents=True)
    (outside / "secret.txt").write_bytes(SECRET)
    (outside / "secret.png").write_bytes(PNG)
    (outside / "dir" / "deep.txt").write_bytes(SECRET)
    links = {
        "l_dir": "../outside",
        "weird": "nonexistent/../l_dir",
        "abs_out": str(outside),
        "rel_out_file": "../outside/secret.txt",
        "abs_out_file": str(outside / "secret.txt"),
        "loop1": "loop2",
        "loop2": "loop1",
        "in_rel": "sub",
        "in_abs": str(share / "sub"),
        "in_file_rel": "sub/a.txt",
        "in_file_abs": str(share / "sub" / "a.txt"),
        "back_in": "../share/sub",
    }
    for name, target in links.items():
        os.symlink(target, share / name)
    return share, outside


HOSTILE = [
    "weird/secret.txt", "weird/secret.png", "weird", "weird/dir", "weird/dir/deep.txt",
    "l_dir/secret.txt", "l_dir", "abs_out/secret.txt", "abs_out/dir", "rel_out_file", "abs_out_file",
    "loop1", "loop1/x", "nonexistent/../l_dir/secret.txt", "in_rel/../l_dir/secret.txt",
]


def test_link_chains_reach_nothing_outside_and_inside_links_still_work(planted):
    share, outside = planted
    before = snapshot(outside)
    server = Razorezi(share, pin=PIN)
    try:
        root_listing = json.loads(server.get("/api/files").body)
        for path in HOSTILE:
            reply = server.get("/dl/" + q(path))
            assert (reply.status, SECRET in reply.body) == (403, False), path
            assert server.get("/thumb/" + q(path)).status == 404, path
            assert json.loads(server.get("/api/files?path=" + q(path)).body) == root_listing, path
            archive = server.get("/dl-bulk?paths=" + q(path))
            assert archive.status == 200, path
            assert members(archive.body) == {}, path
            assert post_json(server, "/delete", {"pin": PIN, "filename": path}) == (
                403, {"error": "Access denied or file not found"}), path
        assert post_json(server, "/api/bulk-delete", {"pin": PIN, "paths": HOSTILE}) == (
            200, {"deleted": [], "errors": []})
        for path in ("weird", "l_dir", "abs_out/dir"):
            reply = post_upload(server, body_of([("planted.txt", "x")]), query="?dir=" + q(path))
            assert reply.status == 200, path
            assert saved_entries(reply.body)[0].count("/") == 0, path  # landed in the share itself
        assert snapshot(outside) == before

        # Links that stay inside, relative or absolute, still lead where they point.
        for path in ("in_rel/a.txt", "in_abs/a.txt", "in_file_rel", "in_file_abs", "back_in/a.txt"):
            reply = server.get("/dl/" + q(path))
            assert (reply.status, reply.body) == (200, INSIDE), path
        assert server.get("/thumb/" + q("in_abs/pic.png")).status == 200
        listed = json.loads(server.get("/api/files?path=in_abs").body)["files"]
        assert [entry["path"] for entry in listed] == ["sub/a.txt", "sub/pic.png"]
        assert members(server.get("/dl-bulk?paths=in_rel").body) == {"sub/a.txt": INSIDE, "sub/pic.png": PNG}
        assert post_json(server, "/delete", {"pin": PIN, "filename": "in_file_abs"}) == (
            200, {"deleted": "in_file_abs"})
        assert not (share / "sub" / "a.txt").exists()
    finally:
        server.stop()
    assert snapshot(outside) == before


# Wine names a handle by resolving its path text again just after the open,
# not by where the open landed, so a link swapped in and back out between
# the two passes the walk's check there; Windows names the object it holds.
@pytest.mark.skipif(UNDER_WINE, reason="wine names a handle by its path resolved after the open")
def test_a_folder_swapped_for_a_link_out_mid_request_never_leads_outside(tmp_path):
    share, outside = tmp_path / "share", tmp_path / "outside"
    (share / "sw").mkdir(parents=True)
    outside.mkdir()
    (share / "sw" / "t.txt").write_bytes(INSIDE)
    (outside / "t.txt").write_bytes(SECRET)
    (outside / "outside_only.txt").write_bytes(SECRET)
    (outside / "victim.txt").write_bytes(SECRET)
    stop = threading.Event()
    breaches = []
    counts = {"dl": 0, "list": 0, "zip": 0, "delete": 0}

    def swapper():
        real, parked = share / "sw", share / "sw.parked"
        while not stop.is_set():
            os.rename(real, parked)
            os.symlink(outside, real)
            time.sleep(0.0005)
            os.unlink(real)
            os.rename(parked, real)
            (real / "victim.txt").write_bytes(INSIDE)

    def client(server, kind):
        while not stop.is_set():
            if kind == "dl":
                body = server.get("/dl/" + q("sw/t.txt")).body
                if SECRET in body:
                    breaches.append(kind)
            elif kind == "list":
                if b"outside_only" in server.get("/api/files?path=sw").body:
                    breaches.append(kind)
            elif kind == "zip":
                reply = server.get("/dl-bulk?paths=sw")
                if reply.status == 200 and any(b == SECRET for b in members(reply.body).values()):
                    breaches.append(kind)
            else:
                post_json(server, "/delete", {"pin": PIN, "filename": "sw/victim.txt"})
            counts[kind] += 1

    server = Razorezi(share, pin=PIN)
    try:
        threads = [threading.Thread(target=swapper)]
        threads += [threading.Thread(target=client, args=(server, kind)) for kind in counts]
        for thread in threads:
            thread.start()
        time.sleep(6)
        stop.set()
        for thread in threads:
            thread.join()
    finally:
        server.stop()
    assert breaches == []
    assert (outside / "victim.txt").read_bytes() == SECRET
    assert all(count > 0 for count in counts.values()), counts


# Wine opens every name by its whole POSIX path, which cannot pass the
# system's path limit; Windows opens a name relative to its folder's handle.
wine_reaches_no_deep_path = pytest.mark.xfail(UNDER_WINE, strict=True,
                                              reason="wine opens names by whole POSIX paths, limited in length")


@pytest.mark.skipif(UNDER_WINE, reason="Windows folders hold no named pipes")
def test_pipes_are_answered_at_once_like_unreadable_files(share):
    os.mkfifo(share / "pipe.png")
    os.symlink("pipe.png", share / "pipe_link")
    server = Razorezi(share)
    try:
        for path in ("pipe.png", "pipe_link"):
            # A blocking open would never answer: the reply's time-out is the test.
            assert server.get("/dl/" + path).status == 403, path
            assert server.get("/thumb/" + path).status == 415, path
            assert members(server.get("/dl-bulk?paths=" + path).body) == {}, path
    finally:
        server.stop()


def make_deep_tree(share, depth):
    """`depth` nested folders "d", deeper than a path may be written out."""
    fd = os.open(share, os.O_RDONLY)
    try:
        for _ in range(depth):
            os.mkdir("d", dir_fd=fd)
            below = os.open("d", os.O_RDONLY, dir_fd=fd)
            os.close(fd)
            fd = below
        with open(os.open("leaf.txt", os.O_WRONLY | os.O_CREAT, dir_fd=fd), "wb") as leaf:
            leaf.write(b"x")
    finally:
        os.close(fd)


@wine_reaches_no_deep_path
def test_a_tree_deeper_than_the_descriptor_limit_is_deleted(share):
    make_deep_tree(share, 3000)
    server = Razorezi(share, pin=PIN, nofile=1024)
    try:
        assert post_json(server, "/delete", {"pin": PIN, "filename": "d"}) == (200, {"deleted": "d"})
        assert not (share / "d").exists()
    finally:
        server.stop()
        # A tree left behind is too deep for pytest's own clean-up.
        subprocess.run(["rm", "-rf", "--", str(share / "d")], check=True)


@wine_reaches_no_deep_path
def test_an_upload_too_deep_to_store_leaves_no_folders_behind(share):
    server = Razorezi(share, nofile=1024)
    try:
        reply = post_upload(server, body_of([("d/" * 3000 + "x.txt", "x")]))
        assert reply.status == 500
        assert b"File name too long" in reply.body
        assert os.listdir(share) == []
    finally:
        server.stop()
        subprocess.run(["rm", "-rf", "--", *[str(share / name) for name in os.listdir(share)]], check=True)
