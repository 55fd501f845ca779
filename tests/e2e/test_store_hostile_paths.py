"""Hostile share-relative paths against /dl/ and /api/files: none escapes, none crashes."""
import json
import os
import urllib.parse

import pytest

from conftest import Razorezi

SECRET = b"TOP-SECRET-CONTENT"
DENIED = b'{"error": "Access denied or file not found"}'


@pytest.fixture(scope="module")
def layout(tmp_path_factory):
    root = tmp_path_factory.mktemp("hostile")
    share = root / "share"
    (share / "sub").mkdir(parents=True)
    (share / "sub" / "a.txt").write_bytes(b"inside")
    (root / "share2").mkdir()
    (root / "share2" / "a.txt").write_bytes(SECRET)
    (root / "outside").mkdir()
    (root / "outside" / "secret.txt").write_bytes(SECRET)
    os.symlink("../outside", share / "out_link")
    os.symlink(str(root / "outside" / "secret.txt"), share / "abs_link.txt")
    os.symlink("loop", share / "loop")
    return root


@pytest.fixture(scope="module")
def hostile_server(layout):
    server = Razorezi(layout / "share")
    yield server
    server.stop()


def hostile_paths(root):
    """Share-relative paths as a client would send them, decoded."""
    return [
        "..",
        "../outside/secret.txt",
        "sub/../../outside/secret.txt",
        "..\\outside\\secret.txt",
        "../share2/a.txt",
        "..\\share2\\a.txt",
        str(root / "outside" / "secret.txt"),
        str(root / "share2" / "a.txt"),
        str(root / "outside" / "secret.txt").replace("/", "\\"),
        "/etc/passwd",
        "C:\\outside\\secret.txt",
        "C:../outside/secret.txt",
        "C:" + str(root / "outside" / "secret.txt"),
        "\\\\server\\share\\x",
        "out_link/secret.txt",
        "out_link",
        "abs_link.txt",
        "loop",
        "loop/x",
        "sub/a.txt\x00/../../../outside/secret.txt",
        "\x00",
        "n" * 300,
        "sub/" + "d/" * 3000 + "x",
        "\udcff\udcfe",
    ]


def encoded(path):
    raw = path.encode("utf-8", "surrogateescape")
    return urllib.parse.quote(raw, safe="")


HOSTILE_TARGETS = [
    "..%2Foutside%2Fsecret.txt",
    "../outside/secret.txt",
    "..%5Coutside%5Csecret.txt",
    "%2E%2E%2Foutside%2Fsecret.txt",
    "%2e%2e/%2e%2e/etc/passwd",
    "sub/..%2F..%2Foutside%2Fsecret.txt",
    "%2Fetc%2Fpasswd",
    "/etc/passwd",
    "%FF%FE..%2Foutside",
    "..%c0%afoutside%c0%afsecret.txt",
]


def assert_alive(server):
    assert server.proc.poll() is None
    assert server.get("/dl/sub/a.txt").body == b"inside"


def test_download_of_hostile_paths_is_denied(hostile_server, layout):
    targets = [encoded(p) for p in hostile_paths(layout)] + HOSTILE_TARGETS
    for target in targets:
        reply = hostile_server.get("/dl/" + target)
        assert reply.status == 403, target
        assert reply.body == DENIED, target
        ranged = hostile_server.get("/dl/" + target, headers={"Range": "bytes=0-"})
        assert SECRET not in ranged.body, target
    assert_alive(hostile_server)


def test_listing_of_hostile_paths_lists_the_share(hostile_server, layout):
    root_listing = json.loads(hostile_server.get("/api/files").body)
    # "loop" cannot be read, so the walk ends before it.
    assert [f["name"] for f in root_listing["files"]] == ["out_link", "sub", "abs_link.txt"]
    for path in hostile_paths(layout) + ["../outside", str(layout / "outside"), "out_link/"]:
        reply = hostile_server.get("/api/files?path=" + encoded(path))
        assert reply.status == 200, path
        assert json.loads(reply.body) == root_listing, path
        assert b"secret.txt" not in reply.body, path
    assert_alive(hostile_server)


def test_a_sibling_named_like_the_share_is_outside_it(hostile_server, layout):
    for target in ["..%2Fshare2%2Fa.txt", encoded(str(layout / "share2" / "a.txt"))]:
        assert hostile_server.get("/dl/" + target).body == DENIED
    listing = hostile_server.get("/api/files?path=" + encoded("../share2"))
    assert b'"a.txt"' not in listing.body
