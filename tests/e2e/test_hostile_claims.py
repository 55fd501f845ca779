"""Hostile devices that claim what costs them nothing: a declared upload
length, never-fed uploads, part heads and bodies that trickle, descriptors
spread over several addresses. Each attack runs from 127.0.0.2 and above;
each case checks that an honest client at 127.0.0.1 still uploads (tus),
lists and deletes with the right PIN within 2 s, and that memory stays
within its budget."""
import os
import socket
import time

import pytest

from conftest import Razorezi, UNDER_WINE, require_loopback
from test_service_holds import (ATTACKER, MIB, PIN, PROGRESS_DEADLINE, SANITIZER, assert_served_promptly,
                                attacker_socket, memory_kib, reset_peak)
from tus_client import STREAM, TUS, VERSION, metadata, upload_id

ATTACKERS = [f"127.0.0.{n}" for n in range(2, 10)]
WINDOW = 64 * MIB  # what an open upload claims beyond what it received
PART_HEAD_DEADLINE = 10
BODY_GRACE = 10


@pytest.fixture(scope="module", autouse=True)
def many_descriptors():
    import resource
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 8192)), hard))
    yield
    resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))


def start(share, env=None, nofile=None):
    for address in ATTACKERS:
        require_loopback(f"http://{address}")
    full = dict(SANITIZER, RAZOREZI_PROGRESS_DEADLINE_SECONDS=str(PROGRESS_DEADLINE))
    full.update(env or {})
    return Razorezi(share, pin=PIN, env=full, nofile=nofile)


def tus_create(server, length, source=None, name="a.bin"):
    headers = dict(VERSION, **{"Upload-Length": str(length), "Upload-Metadata": metadata(filename=name)})
    return server.request("POST", TUS, headers=headers, source=source)


def tus_patch(server, upload, offset, body, source=None):
    headers = dict(VERSION, **{"Upload-Offset": str(offset), "Content-Type": STREAM,
                               "Content-Length": str(len(body))})
    return server.request("PATCH", TUS + upload, body=body, headers=headers, source=source)


def max_size(server):
    return int(server.request("OPTIONS", TUS).header("Tus-Max-Size"))


def assert_honest_tus_upload(server, share, name, size=300_000):
    """A new client stores a file through tus from 127.0.0.1."""
    content = os.urandom(size)
    upload = upload_id(tus_create(server, size, name=name))
    reply = tus_patch(server, upload, 0, content)
    assert reply.status == 204, reply.body
    assert reply.header("Upload-Offset") == str(size)
    stored = [path for path in share.iterdir() if path.name.endswith(name)]
    assert len(stored) == 1 and stored[0].read_bytes() == content


def test_a_declared_length_claims_one_window_and_empty_patches_renew_nothing(share):
    server = start(share, env={"RAZOREZI_TUS_EXPIRY_SECONDS": "4"})
    try:
        advertised = max_size(server)
        # Nearly all of it: other programs (other suites) write to the same
        # disk between the two requests, so the whole of it may be gone.
        claim = upload_id(tus_create(server, advertised - 1024 * MIB, source=ATTACKER))
        # Other programs write to the same disk meanwhile: a wide margin, far from all of it.
        assert max_size(server) > advertised - WINDOW - 512 * MIB
        assert_honest_tus_upload(server, share, "during.bin")
        began = time.monotonic()
        renewals = []
        while time.monotonic() - began < 7:
            renewals.append(tus_patch(server, claim, 0, b"", source=ATTACKER).status)
            time.sleep(1)
        assert renewals[0] == 204 and renewals[-1] == 404, renewals  # never fed: gone after 4 s all the same
        assert server.request("HEAD", TUS + claim, headers=VERSION, source=ATTACKER).status == 404
        assert_honest_tus_upload(server, share, "after.bin")
        assert_served_promptly(server, share)
    finally:
        server.stop()


def test_never_fed_uploads_give_way_at_the_global_cap(share):
    """Eight addresses fill the cap of 256 open uploads with one-byte uploads
    they never send."""
    server = start(share)
    try:
        for address in ATTACKERS:
            for _ in range(32):
                assert tus_create(server, 1, source=address).status == 201
        # The oldest idle ones give way to the honest creation.
        assert_honest_tus_upload(server, share, "honest.bin")
        assert tus_create(server, 1, source=ATTACKERS[0]).status == 201
        assert_honest_tus_upload(server, share, "again.bin")
        assert_served_promptly(server, share)
    finally:
        server.stop()


def multipart_head_start(boundary):
    return (f"--{boundary}\r\nContent-Disposition: form-data; name=\"files\"; filename=\"".encode()
            + b"n" * 1000)


def test_trickling_part_heads_are_held_in_the_budget_and_timed_out(share):
    """100 uploads from one address each send the start of a part head, then
    a byte a second, never its blank line."""
    server = start(share)
    held = []
    try:
        idle = memory_kib(server.pid, "VmRSS")
        reset_peak(server.pid)
        boundary = "b0undary"
        for _ in range(100):
            sock = attacker_socket(server)
            sock.sendall(f"POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; "
                         f"boundary={boundary}\r\nContent-Length: {1 << 30}\r\n\r\n".encode()
                         + multipart_head_start(boundary))
            held.append(sock)
        began = time.monotonic()
        closed = set()
        answers = []
        while len(closed) < len(held) and time.monotonic() - began < PART_HEAD_DEADLINE + 10:
            for index, sock in enumerate(held):
                if index in closed:
                    continue
                try:
                    sock.sendall(b"n")
                    sock.setblocking(False)
                    try:
                        data = sock.recv(4096)
                        answers.append(data.split(b"\r\n")[0])
                        closed.add(index)
                    except BlockingIOError:
                        pass
                    finally:
                        sock.setblocking(True)
                except (BrokenPipeError, ConnectionResetError):
                    closed.add(index)
            if time.monotonic() - began < 3:
                assert_served_promptly(server, share)
                assert_honest_tus_upload(server, share, f"during-{time.monotonic_ns()}.bin")
            time.sleep(1)
        ended_in = time.monotonic() - began
        assert len(closed) == len(held), f"{len(held) - len(closed)} heads still open after {ended_in:.0f} s"
        assert ended_in < PART_HEAD_DEADLINE + 8
        assert answers and all(b" 408 " in line for line in answers), set(answers)
        assert memory_kib(server.pid, "VmHWM") - idle < 64 * 1024
        assert_served_promptly(server, share)
        assert_honest_tus_upload(server, share, "after.bin")
    finally:
        for sock in held:
            sock.close()
        server.stop()


def test_declared_lengths_cost_nothing_and_a_trickling_body_ends(share):
    """Eight connections declare 16 MiB bodies to the bulk delete and send a
    space every two seconds."""
    server = start(share, env={"RAZOREZI_PROGRESS_DEADLINE_SECONDS": "30"})
    held = []
    try:
        idle = memory_kib(server.pid, "VmRSS")
        reset_peak(server.pid)
        for _ in range(8):
            sock = attacker_socket(server)
            sock.sendall(b"POST /api/bulk-delete HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                         b"Content-Length: %d\r\n\r\n[" % (16 * MIB - 1))
            held.append(sock)
        began = time.monotonic()
        answers = {}
        while len(answers) < len(held) and time.monotonic() - began < BODY_GRACE + 10:
            for index, sock in enumerate(held):
                if index in answers:
                    continue
                try:
                    sock.sendall(b" ")
                    sock.setblocking(False)
                    try:
                        answers[index] = sock.recv(4096).split(b"\r\n")[0]
                    except BlockingIOError:
                        pass
                    finally:
                        sock.setblocking(True)
                except (BrokenPipeError, ConnectionResetError):
                    answers[index] = b"reset"
            if time.monotonic() - began < BODY_GRACE - 2:
                assert_served_promptly(server, share)  # its right-PIN delete is a bounded body too
            time.sleep(2)
        ended_in = time.monotonic() - began
        assert len(answers) == len(held), f"{len(held) - len(answers)} trickles still open after {ended_in:.0f} s"
        assert all(b" 408 " in line for line in answers.values()), set(answers.values())
        assert ended_in < BODY_GRACE + 6
        assert memory_kib(server.pid, "VmHWM") - idle < 64 * 1024
        assert_served_promptly(server, share)
    finally:
        for sock in held:
            sock.close()
        server.stop()


@pytest.mark.skipif(UNDER_WINE, reason="a POSIX descriptor limit; Windows counts handles")
def test_several_addresses_together_leave_a_newcomer_its_descriptors(share):
    """With 1,024 descriptors, four addresses each open as many stalled
    downloads as they may."""
    (share / "big.bin").write_bytes(os.urandom(4 * MIB))
    (share / "small.txt").write_bytes(b"x" * 1000)
    server = start(share, env={"RAZOREZI_PROGRESS_DEADLINE_SECONDS": "60"}, nofile=1024)
    held = []
    try:
        for address in ATTACKERS[:4]:
            for _ in range(400):
                sock = socket.create_connection((server.host, server.port), timeout=30, source_address=(address, 0))
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                sock.sendall(b"GET /dl/big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                held.append(sock)
        refused = 0
        for sock in held:
            sock.settimeout(5)
            try:
                if b" 503 " in sock.recv(64).split(b"\r\n")[0]:
                    refused += 1
            except (socket.timeout, ConnectionResetError):
                pass
        assert refused > 0  # the attackers filled what they may
        probes = [server.get("/dl/small.txt").status for _ in range(20)]
        assert probes == [200] * 20, probes
        assert_served_promptly(server, share)
    finally:
        for sock in held:
            sock.close()
        server.stop()
