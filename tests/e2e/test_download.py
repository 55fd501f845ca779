"""/dl/: whole files, byte ranges, replies for what cannot be served, Content-Disposition."""
import os

import pytest

from conftest import Razorezi, only_where_the_name_can_exist

ERROR_HEADERS = ["Server", "Date", "X-Content-Type-Options", "Content-Type", "Content-Length"]
DENIED = b'{"error": "Access denied or file not found"}'
THOUSAND = bytes(i % 251 for i in range(1000))


DISPOSITION_CASES = [
    ('say "hi".txt', "say%20%22hi%22.txt", b'attachment; filename="say _hi_.txt"'),
    ("a\r\nSet-Cookie: x=1.txt", "a%0D%0ASet-Cookie%3A%20x%3D1.txt",
     b'attachment; filename="a__Set-Cookie: x=1.txt"'),
    ("tab\there\x7f.txt", "tab%09here%7F.txt", b'attachment; filename="tab_here_.txt"'),
    ("caf\u00e9.txt", "caf%C3%A9.txt", b'attachment; filename="caf\xe9.txt"'),
    ("\u65e5\u8a18 \u00e9.txt", "%E6%97%A5%E8%A8%98%20%C3%A9.txt",
     b'attachment; filename="__ _.txt"; filename*=UTF-8\'\'%E6%97%A5%E8%A8%98%20%C3%A9.txt'),
    ("\U0001F600\"x\".txt", "%F0%9F%98%80%22x%22.txt",
     b'attachment; filename="__x_.txt"; filename*=UTF-8\'\'%F0%9F%98%80_x_.txt'),
]
DISPOSITION_PARAMS = [pytest.param(*case, marks=only_where_the_name_can_exist(case[0]))
                      for case in DISPOSITION_CASES]


@pytest.fixture(scope="module")
def dl(tmp_path_factory):
    share = tmp_path_factory.mktemp("download") / "share"
    share.mkdir()
    (share / "photos").mkdir()
    (share / "photos" / "a.jpg").write_bytes(b"\xff\xd8jpeg")
    (share / "deep" / "er").mkdir(parents=True)
    (share / "deep" / "er" / "data file.bin").write_bytes(b"deep")
    (share / "data.bin").write_bytes(THOUSAND)
    (share / "empty.txt").write_bytes(b"")
    (share / "README").write_bytes(b"read me")
    (share / "clip.MP4").write_bytes(b"video")
    os.symlink("photos/a.jpg", share / "alias.jpg")
    for name, _, _ in DISPOSITION_CASES:
        (share / name).write_bytes(b"payload")  # wine shows a name Windows cannot hold under another
    instance = Razorezi(share)
    yield instance
    instance.stop()


@pytest.mark.parametrize("range_value, status, content_range, body", [
    (None, 200, None, THOUSAND),
    ("bytes=0-", 206, "bytes 0-999/1000", THOUSAND),
    ("bytes=100-199", 206, "bytes 100-199/1000", THOUSAND[100:200]),
    ("bytes=900-5000", 206, "bytes 900-999/1000", THOUSAND[900:]),
    ("bytes=999-", 206, "bytes 999-999/1000", THOUSAND[999:]),
    ("bytes=1000-", 416, None, None),
    ("bytes=99999999999999999999999-", 416, None, None),
    ("bytes=500-100", 200, None, THOUSAND),
    ("bytes=-100", 200, None, THOUSAND),
    ("bytes=0-99,200-299", 200, None, THOUSAND),
    ("Bytes=0-99", 200, None, THOUSAND),
    ("bytes= 10 - 19 ", 206, "bytes 10-19/1000", THOUSAND[10:20]),
    ("bytes=10-19-30", 206, "bytes 10-19/1000", THOUSAND[10:20]),
    ("bytes=0-99999999999999999999999", 206, "bytes 0-999/1000", THOUSAND),
    ("bytes=x-9", 200, None, THOUSAND),
    ("bytes=5", 200, None, THOUSAND),
    ("bytes=", 200, None, THOUSAND),
    ("items=0-9", 200, None, THOUSAND),
])
def test_range_table_for_a_thousand_byte_file(dl, range_value, status, content_range, body):
    reply = dl.get("/dl/data.bin", headers={"Range": range_value} if range_value else None)
    assert reply.status == status
    if status == 416:
        assert reply.status_line == "HTTP/1.0 416 Requested range not satisfiable"
        assert reply.header("Content-Range") is None
        assert reply.header("Content-Type").startswith("text/html")
        return
    assert reply.body == body
    assert reply.header("Content-Length") == str(len(body))
    if status == 206:
        # The same name as the whole file's reply: a player that saves what it
        # fetched in ranges names the file alike.
        assert reply.header_names() == ["Server", "Date", "X-Content-Type-Options", "Content-Type", "Content-Length",
                                        "Content-Range", "Content-Disposition", "Accept-Ranges"]
        assert reply.header("Content-Range") == content_range
        assert reply.header("Content-Disposition") == 'attachment; filename="data.bin"'
    else:
        assert reply.header_names() == ["Server", "Date", "X-Content-Type-Options", "Content-Type", "Content-Length",
                                        "Content-Disposition", "Accept-Ranges"]
        assert reply.header("Content-Disposition") == 'attachment; filename="data.bin"'
    assert reply.header("Accept-Ranges") == "bytes"


@pytest.mark.parametrize("target, name, mime, body", [
    ("/dl/photos%2Fa.jpg", "a.jpg", "image/jpeg", b"\xff\xd8jpeg"),
    ("/dl/photos/a.jpg", "a.jpg", "image/jpeg", b"\xff\xd8jpeg"),
    ("/dl/photos%5Ca.jpg", "a.jpg", "image/jpeg", b"\xff\xd8jpeg"),
    ("/dl/photos/a.jpg/?x=1", "a.jpg", "image/jpeg", b"\xff\xd8jpeg"),
    ("/dl/deep%2Fer%2Fdata%20file.bin", "data file.bin", "application/octet-stream", b"deep"),
    ("/dl/alias.jpg", "alias.jpg", "image/jpeg", b"\xff\xd8jpeg"),
    ("/dl/README", "README", "application/octet-stream", b"read me"),
    ("/dl/clip.MP4", "clip.MP4", "video/mp4", b"video"),
    ("/dl/empty.txt", "empty.txt", "text/plain", b""),
])
def test_whole_file_is_sent_under_its_own_name(dl, target, name, mime, body):
    reply = dl.get(target)
    assert reply.status_line == "HTTP/1.0 200 OK"
    assert reply.header("Content-Type") == mime
    assert reply.header("Content-Disposition") == f'attachment; filename="{name}"'
    assert reply.header("Content-Length") == str(len(body))
    assert reply.body == body
    assert reply.header("Access-Control-Allow-Origin") is None
    assert reply.header("Cache-Control") is None


def test_range_on_an_empty_file_is_unsatisfiable(dl):
    assert dl.get("/dl/empty.txt", headers={"Range": "bytes=0-"}).status == 416


@pytest.mark.parametrize("target", ["/dl/photos", "/dl/.", "/dl/photos%2F..", "/dl/missing.txt",
                                    "/dl/photos/missing.jpg", "/dl/data.bin%2Fx"])
def test_folders_and_missing_files_are_denied_as_json(dl, target):
    reply = dl.get(target)
    assert reply.status_line == "HTTP/1.0 403 Forbidden"
    assert reply.header_names() == ERROR_HEADERS
    assert reply.body == DENIED


def test_large_file_is_streamed_whole_and_from_a_seek_position(share):
    size = 24 * 1024 * 1024 + 7
    pattern = os.urandom(1 << 20)
    data = (pattern * (size // len(pattern) + 1))[:size]
    (share / "movie.mp4").write_bytes(data)
    server = Razorezi(share)
    try:
        whole = server.get("/dl/movie.mp4", headers={"Range": "bytes=0-"})
        assert whole.status == 206 and whole.header("Content-Length") == str(size)
        assert whole.body == data
        seek = 13_000_001
        tail = server.get("/dl/movie.mp4", headers={"Range": f"bytes={seek}-"})
        assert tail.header("Content-Range") == f"bytes {seek}-{size - 1}/{size}"
        assert tail.body == data[seek:]
    finally:
        server.stop()


@pytest.mark.parametrize("name, target, disposition", DISPOSITION_PARAMS)
def test_content_disposition_cannot_be_broken_out_of(dl, name, target, disposition):
    reply = dl.get(f"/dl/{target}")
    assert reply.status == 200 and reply.body == b"payload"
    values = [value for key, value in reply.headers if key == "Content-Disposition"]
    assert [value.encode("latin-1") for value in values] == [disposition]
    assert reply.header("Set-Cookie") is None
