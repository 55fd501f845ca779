"""The service holds while a hostile device on the network stalls, crowds or
asks for costly pictures: each case runs its attack from 127.0.0.2 and checks
that a new client (127.0.0.1) still lists the share and deletes with the
right PIN within 2 s, that memory stays within its budget and falls back
afterwards, and that descriptors never run out for others."""
import json
import os
import resource
import socket
import io
import threading
import time
import urllib.parse

import pytest

from conftest import UNDER_WINE, Razorezi, require_loopback

PIN = "2468"
ATTACKER = "127.0.0.2"
# A connection that moves nothing for this long is closed (the server's
# figure is a minute; these servers are told a shorter one).
PROGRESS_DEADLINE = 3
PROMPT = 2.0  # what "at once" means for the new client
MIB = 1024 * 1024
# The sanitizer keeps freed blocks in a quarantine before reuse; a small
# one lets the resident size show what the server itself holds.
SANITIZER = {"ASAN_OPTIONS": "detect_leaks=0:quarantine_size_mb=16:allocator_release_to_os_interval_ms=500"}


@pytest.fixture(scope="module", autouse=True)
def many_descriptors():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 8192)), hard))
    yield
    resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))


def memory_kib(pid, key):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith(key + ":"):
            return int(line.split()[1])
    raise AssertionError(f"no {key}")


def reset_peak(pid):
    """Starts the high-water mark afresh (writing 5 to clear_refs)."""
    with open(f"/proc/{pid}/clear_refs", "w") as refs:
        refs.write("5")


def start(share, nofile=None):
    require_loopback(f"http://{ATTACKER}")
    env = dict(SANITIZER, RAZOREZI_PROGRESS_DEADLINE_SECONDS=str(PROGRESS_DEADLINE))
    return Razorezi(share, pin=PIN, env=env, nofile=nofile)


def attacker_socket(server):
    return socket.create_connection((server.host, server.port), timeout=30, source_address=(ATTACKER, 0))


def assert_served_promptly(server, share):
    """A new client's listing and right-PIN delete each answer within PROMPT."""
    victim = f"victim-{time.monotonic_ns()}.txt"
    (share / victim).write_bytes(b"to be deleted")
    began = time.monotonic()
    listing = server.get("/api/files")
    listed_in = time.monotonic() - began
    assert listing.status == 200 and victim in listing.body.decode()
    began = time.monotonic()
    deleted = server.post("/delete", body=json.dumps({"filename": victim, "pin": PIN}).encode(),
                          headers={"Content-Type": "application/json"})
    deleted_in = time.monotonic() - began
    assert deleted.status == 200, deleted.body
    assert not (share / victim).exists()
    assert listed_in < PROMPT and deleted_in < PROMPT, (listed_in, deleted_in)


def open_descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


# Under wine a closed socket's handle goes back through the wine server,
# which lags far behind on a busy machine.
DESCRIPTORS_BACK_SECONDS = 150 if UNDER_WINE else 60


def wait_for_descriptors_near(pid, idle, timeout=DESCRIPTORS_BACK_SECONDS):
    """Whether the server gets back near its idle count of descriptors while
    the attacker still holds its sockets open, reading nothing: it closed
    them itself."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if open_descriptors(pid) <= idle + 8:
            return True
        time.sleep(0.5)
    return False


def wait_for_resident_near(pid, idle_kib, within_kib, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if memory_kib(pid, "VmRSS") - idle_kib < within_kib:
            return True
        time.sleep(0.5)
    return False


def test_stalled_bodies_are_bounded_in_memory_and_closed(share):
    """100 clients each start a 16 MiB - 1 JSON body, send most of it and stop."""
    server = start(share)
    held = []
    try:
        idle = memory_kib(server.pid, "VmRSS")
        idle_descriptors = open_descriptors(server.pid)
        reset_peak(server.pid)
        length = 16 * MIB - 1
        sent = b"[" + b" " * (8 * MIB)
        for _ in range(100):
            sock = attacker_socket(server)
            sock.sendall(b"POST /api/bulk-delete HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                         b"Content-Length: %d\r\n\r\n" % length)
            held.append(sock)
        for sock in held:
            try:
                sock.sendall(sent)
            except (BrokenPipeError, ConnectionResetError):
                pass  # refused at once: the body budget was spent
        assert_served_promptly(server, share)
        # The budget for bodies (128 MiB) bounds what they hold together.
        assert memory_kib(server.pid, "VmHWM") - idle < 256 * 1024
        assert wait_for_descriptors_near(server.pid, idle_descriptors)
        assert wait_for_resident_near(server.pid, idle, 100 * 1024)
        assert_served_promptly(server, share)
    finally:
        for sock in held:
            sock.close()
        server.stop()


def test_unread_replies_are_bounded_and_closed(share):
    """100 clients ask for a big listing and never read it."""
    (share / "big").mkdir()
    for index in range(10000):
        (share / "big" / f"{index:05d}-{'n' * 80}.txt").touch()
    server = start(share)
    held = []
    try:
        idle = memory_kib(server.pid, "VmRSS")
        idle_descriptors = open_descriptors(server.pid)
        reset_peak(server.pid)
        for _ in range(100):
            sock = attacker_socket(server)
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            sock.sendall(b"GET /api/files?path=big HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            held.append(sock)
        time.sleep(2)
        assert_served_promptly(server, share)
        assert memory_kib(server.pid, "VmHWM") - idle < 384 * 1024  # the reply budget is 256 MiB
        assert wait_for_descriptors_near(server.pid, idle_descriptors)
        assert wait_for_resident_near(server.pid, idle, 100 * 1024)
    finally:
        for sock in held:
            sock.close()
        server.stop()


# Windows has no table of 1,024 descriptors to take: sockets and files are
# handles, and the program counts 65,536. The limit this test sets binds
# wine's own process, not the program's figures.
@pytest.mark.skipif(UNDER_WINE, reason="a POSIX descriptor limit; Windows counts handles")
@pytest.mark.parametrize("kind", ["downloads", "live links"])
def test_one_address_cannot_take_the_descriptor_table(share, kind):
    """With 1,024 descriptors, one address opening 1,000 stalled downloads or
    live links leaves room for everyone else."""
    (share / "big.bin").write_bytes(os.urandom(4 * MIB))
    server = start(share, nofile=1024)
    held = []
    refused = 0
    try:
        ws_port = server.meta()["WS Port"]
        for _ in range(1000):
            if kind == "downloads":
                sock = attacker_socket(server)
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                sock.sendall(b"GET /dl/big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            else:
                sock = socket.create_connection((server.host, ws_port), timeout=30, source_address=(ATTACKER, 0))
                sock.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
            held.append(sock)
        for sock in held:
            sock.settimeout(5)
            try:
                if b" 503 " in sock.recv(64).split(b"\r\n")[0]:
                    refused += 1
            except (socket.timeout, ConnectionResetError):
                pass
        assert refused > 0  # past its share, the address is told to come back
        assert_served_promptly(server, share)
        assert server.get("/dl/big.bin").status == 200
    finally:
        for sock in held:
            sock.close()
        server.stop()


def slow_picture_bytes(seed):
    """A large PNG, row by row (little memory), that takes a long decode."""
    from PIL import Image
    image = Image.new("L", (6000, 6000), color=seed)
    encoded = io.BytesIO()
    image.save(encoded, format="PNG", compress_level=1)
    return encoded.getvalue()


def test_costly_pictures_hold_up_nobody(share):
    """40 thumbnails of slow pictures from one address: listings, deletes and
    another client's thumbnail are not held up behind them."""
    for index in range(10):
        (share / f"slow-{index}.png").write_bytes(slow_picture_bytes(index))
    from PIL import Image
    Image.new("RGB", (64, 64), "red").save(share / "small.png")
    server = start(share)
    finished = []
    lock = threading.Lock()

    def ask(target, source, label):
        reply = server.get(target, source=source)
        with lock:
            finished.append((label, reply.status))

    try:
        attackers = [threading.Thread(target=ask, args=(f"/thumb/slow-{i % 10}.png", ATTACKER, "slow"))
                     for i in range(40)]
        for thread in attackers:
            thread.start()
        time.sleep(0.5)
        assert_served_promptly(server, share)
        ask("/thumb/small.png", None, "small")
        with lock:
            done_before = [label for label, _ in finished]
        # The other client's picture took its turn: it did not wait for the
        # attacker's forty, only for what was being decoded when it came.
        assert done_before[-1] == "small" and done_before.count("slow") < 20, done_before
        for thread in attackers:
            thread.join(300)
        assert ("small", 200) in finished
    finally:
        server.stop()


ZIP_BUILDERS = [f"127.0.0.{host}" for host in range(2, 7)]  # two archives at once each: every archive thread busy


def deflating_files(share, count=6, size=4 * MIB):
    """Text that compresses (so every member is deflated, not stored), of random hex digits."""
    names = []
    for index in range(count):
        name = f"log-{index}.txt"
        (share / name).write_bytes(os.urandom(size // 2).hex().encode())
        names.append(name)
    return names


def zip_request(server, names):
    body = urllib.parse.urlencode({"paths": json.dumps(names)}).encode()
    return (f"POST /dl-bulk HTTP/1.1\r\nHost: {server.host}:{server.port}\r\n"
            f"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: {len(body)}\r\n\r\n").encode() + body


def thread_cpu_and_nice(pid):
    """{thread id: (CPU seconds so far, nice value)} of every thread of `pid`."""
    ticks = os.sysconf("SC_CLK_TCK")
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            fields = open(f"/proc/{pid}/task/{tid}/stat").read().rsplit(")", 1)[1].split()
        except FileNotFoundError:
            continue  # ended meanwhile
        threads[tid] = ((int(fields[11]) + int(fields[12])) / ticks, int(fields[16]))
    return threads


@pytest.mark.skipif(UNDER_WINE, reason="reads the Linux threads' nice values")
def test_zip_building_yields_the_cores_to_listings(share, server_temp):
    """50 ZIPs asked for from five addresses (never read): while the archive
    threads deflate, another client's listing and delete answer within 2 s,
    and the threads that burn the CPU run nicer than the server's own."""
    names = deflating_files(share)
    for address in ZIP_BUILDERS:
        require_loopback(f"http://{address}")
    server = Razorezi(share, pin=PIN, env=dict(SANITIZER, TMPDIR=str(server_temp)))
    sockets = []
    try:
        own_nice = thread_cpu_and_nice(server.pid)[str(server.pid)][1]
        before = thread_cpu_and_nice(server.pid)
        for index in range(50):
            address = ZIP_BUILDERS[index % len(ZIP_BUILDERS)]
            sock = socket.create_connection((server.host, server.port), timeout=30, source_address=(address, 0))
            sock.sendall(zip_request(server, names))
            sockets.append(sock)
        # Listings for at least 4 s, and until some thread has deflated for
        # half a second (on a busy machine the background threads wait longer).
        worst = 0.0
        began_probing = time.monotonic()
        burning = {}
        while time.monotonic() - began_probing < 4 or (not burning and time.monotonic() - began_probing < 120):
            began = time.monotonic()
            assert server.get("/api/files").status == 200
            worst = max(worst, time.monotonic() - began)
            time.sleep(0.2)
            burning = {tid: nice for tid, (cpu, nice) in thread_cpu_and_nice(server.pid).items()
                       if cpu - before.get(tid, (0, 0))[0] >= 0.5}
        assert_served_promptly(server, share)
        assert worst < PROMPT, worst
        assert burning, "no thread deflated"
        assert all(nice >= min(own_nice + 10, 19) for nice in burning.values()), (own_nice, burning)
    finally:
        for sock in sockets:
            sock.close()
        server.stop()
