"""Whether the resident set comes back after a burst, per allocator setting.

Each variant runs the same binary against the same share and the same burst
from 127.0.0.2: 100 clients that start a 16 MiB - 1 JSON body and stop
halfway, then 100 clients that ask for a 10,000-entry listing and never read
it; then the attackers leave. Figures: the resident set when idle (just
after start), at its peak, and 20 s after the burst; and, as the cost side,
a 10,000-entry listing's median time on the same server between the two.

Variants (glibc's own settings are reached by preloading a stub that makes
the program's mallopt calls do nothing):
  as built                 two arenas, fixed thresholds, malloc_trim every 5 s
  glibc's defaults + trim  thresholds that follow the largest block freed,
                           eight arenas per core, malloc_trim every 5 s
  glibc's defaults         the same, malloc_trim a no-op too
  thresholds at 1 MiB      glibc's arenas, both thresholds fixed at 1 MiB
  jemalloc, mimalloc       Debian's libraries preloaded, where installed
Run inside scripts/netns:
  scripts/netns /usr/bin/python3 bench/memory_bench.py [path/to/razorezi]"""
import os
import pathlib
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import conftest  # noqa: E402
from conftest import Razorezi, require_loopback  # noqa: E402
from proc_stats import peak_rss_kib, rss_kib  # noqa: E402

conftest.BIN = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else
                                os.environ.get("RAZOREZI_BIN", ROOT / "build-release/razorezi"))
ATTACKER = "127.0.0.2"
MIB = 1024 * 1024
LIBS = pathlib.Path("/usr/lib/x86_64-linux-gnu")
SETTLE_SECONDS = 20
LISTINGS_TIMED = 20


def stub(folder, name, source):
    path = pathlib.Path(folder) / f"{name}.c"
    path.write_text(source)
    library = pathlib.Path(folder) / f"lib{name}.so"
    subprocess.run(["cc", "-shared", "-fPIC", "-o", str(library), str(path)], check=True)
    return str(library)


def burst(server):
    held = []
    for _ in range(100):
        sock = socket.create_connection((server.host, server.port), timeout=30, source_address=(ATTACKER, 0))
        sock.sendall(b"POST /api/bulk-delete HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                     b"Content-Length: %d\r\n\r\n" % (16 * MIB - 1))
        held.append(sock)
    for sock in held:
        try:
            sock.sendall(b"[" + b" " * (8 * MIB))
        except OSError:
            pass  # refused at once: the body budget was spent
    for _ in range(100):
        sock = socket.create_connection((server.host, server.port), timeout=30, source_address=(ATTACKER, 0))
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        sock.sendall(b"GET /api/files?path=big HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        held.append(sock)
    time.sleep(3)
    for sock in held:
        sock.close()


def listing_ms(server):
    times = []
    for _ in range(LISTINGS_TIMED):
        began = time.perf_counter()
        assert server.get("/api/files?path=big").status == 200
        times.append((time.perf_counter() - began) * 1000)
    return statistics.median(times)


def measure(share, env):
    server = Razorezi(share, env=env)
    try:
        time.sleep(1)
        idle = rss_kib(server.pid)
        server.get("/api/files?path=big")  # the folder read once before timing
        listing = listing_ms(server)
        with open(f"/proc/{server.pid}/clear_refs", "w") as refs:
            refs.write("5")  # the peak counts from here
        burst(server)
        peak = peak_rss_kib(server.pid)
        time.sleep(SETTLE_SECONDS)
        after = rss_kib(server.pid)
        assert server.get("/api/files").status == 200
        return idle, peak, after, listing
    finally:
        server.stop()


def main():
    require_loopback(f"http://{ATTACKER}")
    with tempfile.TemporaryDirectory() as work:
        share = pathlib.Path(work) / "share"
        (share / "big").mkdir(parents=True)
        for index in range(10000):
            (share / "big" / f"{index:05d}-{'n' * 80}.txt").touch()
        no_mallopt = stub(work, "nomallopt", "int mallopt(int p, int v) { (void)p; (void)v; return 1; }\n")
        no_trim = stub(work, "notrim", "int malloc_trim(unsigned long pad) { (void)pad; return 0; }\n")
        variants = [
            ("as built: 2 arenas, fixed thresholds, trim every 5 s", {}),
            ("glibc's defaults, trim every 5 s", {"LD_PRELOAD": no_mallopt}),
            ("glibc's defaults, no trim", {"LD_PRELOAD": f"{no_mallopt}:{no_trim}"}),
            ("glibc's arenas, thresholds at 1 MiB, trim every 5 s",
             {"LD_PRELOAD": no_mallopt,
              "GLIBC_TUNABLES": "glibc.malloc.mmap_threshold=1048576:glibc.malloc.trim_threshold=1048576"}),
        ]
        for name, library in (("jemalloc 5.3 (Debian)", "libjemalloc.so.2"), ("mimalloc 2.0 (Debian)", "libmimalloc.so.2")):
            if (LIBS / library).exists():
                variants.append((name, {"LD_PRELOAD": str(LIBS / library)}))
        warm_up = Razorezi(share)  # the first server of a run lists slower whatever its allocator
        try:
            listing_ms(warm_up)
        finally:
            warm_up.stop()
        print(f"binary {conftest.BIN}; resident set {SETTLE_SECONDS} s after the burst")
        print("| allocator | idle RSS | peak RSS | RSS after | after - idle | listing of 10,000, median |")
        print("|---|---|---|---|---|---|")
        for name, env in variants:
            idle, peak, after, listing = measure(share, env)
            print(f"| {name} | {idle / 1024:.1f} MiB | {peak / 1024:.1f} MiB | {after / 1024:.1f} MiB "
                  f"| {(after - idle) / 1024:+.1f} MiB | {listing:.1f} ms |", flush=True)


if __name__ == "__main__":
    main()
