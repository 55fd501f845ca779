"""Bulk ZIP limits: each file packed once, archives within their bounds, no temporary file left."""
import io
import json
import os
import socket
import threading
import time
import urllib.parse
import zipfile

import pytest

from conftest import Razorezi

MIB = 1 << 20
GIB = 1 << 30
# Headers, directory entry and end records of a small archive, with room to spare.
ARCHIVE_OVERHEAD = 64 * 1024
FORM = {"Content-Type": "application/x-www-form-urlencoded"}


@pytest.fixture
def zserver(share, server_temp):
    instance = Razorezi(share, env={"TMPDIR": str(server_temp)})
    yield instance
    instance.stop()


def form_body(paths):
    return urllib.parse.urlencode({"paths": json.dumps(paths)}).encode()


def form_request(zserver, paths):
    body = form_body(paths)
    head = (f"POST /dl-bulk HTTP/1.1\r\nHost: {zserver.host}:{zserver.port}\r\n"
            f"Content-Type: {FORM['Content-Type']}\r\nContent-Length: {len(body)}\r\n\r\n")
    return head.encode() + body


def folder_bytes(folder):
    total = 0
    for entry in os.scandir(folder):
        try:
            total += entry.stat().st_size
        except FileNotFoundError:
            pass
    return total


class TempWatch:
    """Samples the size of a folder in the background; keeps the largest seen."""

    def __init__(self, folder):
        self.folder = folder
        self.peak = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def _run(self):
        while not self._stop.is_set():
            self.peak = max(self.peak, folder_bytes(self.folder))
            time.sleep(0.002)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()
        self.peak = max(self.peak, folder_bytes(self.folder))


def receive(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            break
        data += chunk
    return data


def wait_until_empty(folder, timeout=30):
    deadline = time.time() + timeout
    while os.listdir(folder) and time.time() < deadline:
        time.sleep(0.05)
    return os.listdir(folder)


def test_a_file_named_many_times_is_packed_once(zserver, share, server_temp):
    content = os.urandom(20 * MIB)
    (share / "big.bin").write_bytes(content)
    (share / "d" / "sub").mkdir(parents=True)
    (share / "d" / "inner.bin").write_bytes(os.urandom(MIB))
    (share / "d" / "sub" / "deep.txt").write_text("deep")
    cases = [
        # The 1.2 KB request that used to build a 2 GB archive.
        (["big.bin"] * 100, ["big.bin"]),
        (["big.bin", "./big.bin", "d/../big.bin", "d//../big.bin"], ["big.bin"]),
        # A file or folder inside a selected folder is left to that folder.
        (["d/inner.bin", "d", "d/sub/deep.txt", "d/sub"] * 25, ["d/inner.bin", "d/sub/deep.txt"]),
    ]
    for paths, names in cases:
        with TempWatch(server_temp) as watch:
            reply = zserver.post("/dl-bulk", form_body(paths), FORM)
        assert reply.status == 200, reply.body[:200]
        packed = zipfile.ZipFile(io.BytesIO(reply.body))
        assert packed.namelist() == names
        content_bytes = sum(info.file_size for info in packed.infolist())
        assert len(reply.body) <= content_bytes + ARCHIVE_OVERHEAD
        assert watch.peak <= content_bytes + ARCHIVE_OVERHEAD, (paths[:4], watch.peak)
        assert os.listdir(server_temp) == []
    assert zipfile.ZipFile(io.BytesIO(reply.body)).read("d/sub/deep.txt") == b"deep"


def test_stalled_readers_hold_one_copy_each_and_nothing_once_they_go(zserver, share, server_temp):
    size = 8 * MIB
    (share / "big.bin").write_bytes(os.urandom(size))
    readers = []
    try:
        for _ in range(6):
            sock = socket.create_connection((zserver.host, zserver.port), timeout=60)
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            readers.append(sock)
            sock.sendall(form_request(zserver, ["big.bin"] * 100))
        # The head comes once the archive is complete; then nobody reads on.
        for sock in readers:
            assert receive(sock, 12) == b"HTTP/1.0 200"
        held = folder_bytes(server_temp)
        assert len(os.listdir(server_temp)) == len(readers)
        assert held <= len(readers) * (size + ARCHIVE_OVERHEAD), held
        assert zserver.get("/api/meta").status == 200
    finally:
        for sock in readers:
            sock.close()
    assert wait_until_empty(server_temp) == []


def test_a_selection_over_the_archive_bound_is_refused_with_no_file_left(zserver, share, server_temp):
    # Sparse files: their sizes count, no disk is used.
    (share / "huge").mkdir()
    for name, size in [("huge/a.bin", 9 * GIB), ("huge/b.bin", 9 * GIB), ("over.bin", 17 * GIB)]:
        with open(share / name, "wb") as handle:
            handle.truncate(size)
    (share / "small.txt").write_text("small")
    cases = [
        (["huge/a.bin", "huge/b.bin"], "18.0 GB"),
        (["small.txt", "huge"], "18.0 GB"),
        (["over.bin"], "17.0 GB"),
        (["huge/a.bin", "over.bin", "huge/a.bin"], "26.0 GB"),
    ]
    for paths, judged in cases:
        reply = zserver.post("/dl-bulk", form_body(paths), FORM)
        assert reply.status == 413, paths
        assert reply.body == b'{"error": "Selection too large"}'
        assert reply.header_names() == ["Server", "Date", "X-Content-Type-Options", "Content-Type", "Content-Length"]
        assert zserver.wait_for_line(f"  \u274C ZIP error: selection of {judged} is over the 16.0 GB")
        assert os.listdir(server_temp) == []
    assert zserver.get("/dl-bulk?paths=small.txt").status == 200


def test_an_archive_past_the_space_all_archives_may_take_is_refused_for_now(zserver, share, server_temp):
    # Two selections of the largest kind take the whole budget while they are packed.
    for name, size in [("max.bin", 16 * GIB), ("one.bin", GIB)]:
        with open(share / name, "wb") as handle:
            handle.truncate(size)
    builders = []
    try:
        for _ in range(2):
            sock = socket.create_connection((zserver.host, zserver.port), timeout=60)
            builders.append(sock)
            sock.sendall(form_request(zserver, ["max.bin"]))
        deadline = time.time() + 60
        while len(os.listdir(server_temp)) < 2 and time.time() < deadline:
            time.sleep(0.02)
        assert len(os.listdir(server_temp)) == 2
        # From another address: one address packs two at once, and a third
        # of its own would wait for its turn instead.
        reply = zserver.post("/dl-bulk", form_body(["one.bin"]), FORM, source="127.0.0.3")
        assert reply.status == 503, reply.body
        assert reply.body == b'{"error": "Too many archives in progress, try again later"}'
        assert reply.header_names() == ["Server", "Date", "X-Content-Type-Options", "Content-Type", "Content-Length",
                                        "Retry-After"]
        assert reply.header("Retry-After") == "30"
        assert zserver.wait_for_line("  \u274C ZIP error: an archive of up to 1.0 GB does not fit beside the 32.1 GB")
        assert len(os.listdir(server_temp)) == 2
    finally:
        for sock in builders:
            sock.close()
