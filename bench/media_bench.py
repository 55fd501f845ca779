"""Bulk ZIP and thumbnail benchmarks against public tools, in one run.

- Bulk ZIP: about 1 GiB of mixed media (random bytes, as phone photos and
  videos look to deflate) and text, fetched as /dl-bulk of the folder, against
  `zip -r -q` of the same folder. Bars: time ratio <= 0.5, peak RSS < 64 MiB.
- Thumbnails: 100 noisy 4000 x 3000 JPEGs fetched from /thumb/ by two
  concurrent clients, against `vipsthumbnail` on the same files in one process
  and ImageMagick `convert -thumbnail` run file by file (on a quarter of the
  files, scaled up, to bound the run). Bars: <= 1.5 x
  vipsthumbnail, >= 3 x faster than convert.
- Listing while pictures are made: a visitor's listing of a 1,000-entry
  folder, timed again and again while another client asks for 200
  thumbnails of those photos at once (its grid), against the same listing
  on an idle server. Bar: median <= 3 x the idle listing, worst < 1 s.
- Listing while ZIPs are built: the same listing, timed again and again
  while five other addresses ask for 50 archives of deflating text at once
  (ten each, read and dropped), with the server held to two CPUs, against
  the same listing on the idle server. Bar: worst < 2 s.

Run through bench/media.sh, which puts it in a loopback-only namespace.
"""
import json
import os
import pathlib
import random
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

from PIL import Image

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from conftest import Razorezi  # noqa: E402
from proc_stats import peak_rss_kib  # noqa: E402

MiB = 1 << 20


class Server(Razorezi):
    """The server, with fetches that count a reply's bytes without keeping them."""

    def fetch_length(self, target):
        """Fetches target; returns (status, body length), reading everything."""
        if self.proc.poll() is not None:
            sys.exit(f"razorezi ended with status {self.proc.returncode}: {self.stderr_lines[-20:]!r}")
        with socket.create_connection((self.host, self.port), timeout=600) as sock:
            sock.sendall(f"GET {target} HTTP/1.0\r\n\r\n".encode())
            first = b""
            total = 0
            while True:
                chunk = sock.recv(1 << 20)
                if not chunk:
                    break
                if len(first) < 64:
                    first += chunk[:64]
                total += len(chunk)
        return int(first.split(b" ", 2)[1]), total

    def peak_rss_mib(self):
        return peak_rss_kib(self.pid) / 1024


def timed(action):
    start = time.perf_counter()
    result = action()
    return time.perf_counter() - start, result


def make_mixed_folder(folder):
    """~1 GiB: big and small random files (media) and text that compresses about 3:1."""
    rng = random.Random(7)
    folder.mkdir()
    (folder / "videos").mkdir()
    (folder / "photos").mkdir()
    (folder / "docs").mkdir()
    for i in range(5):
        (folder / "videos" / f"clip{i}.mp4").write_bytes(os.urandom(120 * MiB))
    for i in range(200):
        (folder / "photos" / f"IMG_{i:04d}.jpg").write_bytes(os.urandom(rng.randint(1 * MiB, 2 * MiB)))
    words = [''.join(rng.choices("abcdefghijklmnopqrstuvwxyz", k=rng.randint(2, 10))) for _ in range(5000)]
    corpus = "\n".join(" ".join(rng.choices(words, k=12)) for _ in range(140_000)).encode()
    for i in range(50):
        offset = rng.randrange(len(corpus))
        (folder / "docs" / f"notes{i}.txt").write_bytes((corpus[offset:] + corpus[:offset])[:4 * MiB])
    return sum(p.stat().st_size for p in folder.rglob("*") if p.is_file())


def bench_zip(work):
    share = work / "share"
    share.mkdir()
    size = make_mixed_folder(share / "mixed")
    print(f"bulk ZIP: {size / MiB:.0f} MiB in {sum(1 for p in share.rglob('*') if p.is_file())} files")
    server = Server(share)
    try:
        rounds = []
        for _ in range(2):
            out = work / "anchor.zip"
            anchor, _ = timed(lambda: subprocess.run(["zip", "-r", "-q", str(out), "mixed"], cwd=share, check=True))
            zip_size = out.stat().st_size
            out.unlink()
            ours, (status, length) = timed(lambda: server.fetch_length("/dl-bulk?paths=mixed"))
            assert status == 200, status
            rounds.append((ours, anchor))
            print(f"  round: razorezi {ours:6.2f} s ({length / MiB:.0f} MiB archive)   "
                  f"zip -r -q {anchor:6.2f} s ({zip_size / MiB:.0f} MiB archive)")
        ours = min(r[0] for r in rounds)
        anchor = min(r[1] for r in rounds)
        print(f"  best: razorezi {ours:.2f} s, zip {anchor:.2f} s, ratio {ours / anchor:.3f} (bar <= 0.5)")
        print(f"  razorezi peak RSS {server.peak_rss_mib():.1f} MiB (bar < 64)")
    finally:
        server.stop()
    shutil.rmtree(share)


def make_photos(folder, count=100, unique=10):
    """Noisy 4000 x 3000 JPEGs: gradients, shapes and sensor-like noise."""
    folder.mkdir()
    rng = random.Random(11)
    names = []
    for i in range(unique):
        base = Image.linear_gradient("L").resize((4000, 3000))
        channels = []
        for _ in range(3):
            noise = Image.effect_noise((4000, 3000), rng.uniform(18, 30))
            channels.append(Image.blend(base.rotate(rng.choice((0, 90, 180, 270))).resize((4000, 3000)), noise, 0.5))
        photo = Image.merge("RGB", channels)
        photo.save(folder / f"base{i}.jpg", quality=90)
    for i in range(count):
        name = f"DSC_{i:04d}.jpg"
        shutil.copyfile(folder / f"base{i % unique}.jpg", folder / name)
        names.append(name)
    for i in range(unique):
        (folder / f"base{i}.jpg").unlink()
    return names


def bench_thumbnails(work):
    share = work / "share"
    share.mkdir()
    names = make_photos(share / "photos")
    mean = sum((share / "photos" / n).stat().st_size for n in names) / len(names)
    print(f"thumbnails: {len(names)} photos of 4000 x 3000, {mean / MiB:.1f} MiB each on average")
    paths = [str(share / "photos" / n) for n in names]

    out = work / "vips_out"
    out.mkdir()
    vips_time, _ = timed(lambda: subprocess.run(
        ["vipsthumbnail", "--size=200x200", "--smartcrop=centre", "-o", f"{out}/%s.jpg[Q=80]", *paths], check=True))

    magick_out = work / "magick_out"
    magick_out.mkdir()

    # convert takes seconds per photo: a quarter of the files, scaled up, keeps the run short.
    convert_sample = paths[:len(paths) // 4]

    def run_convert():
        for path in convert_sample:
            subprocess.run(["/usr/bin/convert", path, "-thumbnail", "200x200^", "-gravity", "center",
                            "-extent", "200x200", "-quality", "80", str(magick_out / os.path.basename(path))],
                           check=True)
    convert_time, _ = timed(run_convert)
    convert_time *= len(paths) / len(convert_sample)

    server = Server(share)
    try:
        failures = []

        def client(part):
            for name in part:
                status, _ = server.fetch_length("/thumb/" + urllib.parse.quote("photos/" + name, safe=""))
                if status != 200:
                    failures.append((name, status))

        def run_clients():
            threads = [threading.Thread(target=client, args=(names[i::2],)) for i in range(2)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
        ours, _ = timed(run_clients)
        assert not failures, failures
        print(f"  razorezi (HTTP, 2 clients) {ours:6.2f} s   vipsthumbnail {vips_time:6.2f} s   "
              f"convert -thumbnail {convert_time:6.2f} s (from {len(convert_sample)} files, scaled)")
        print(f"  ratio to vipsthumbnail {ours / vips_time:.2f} (bar <= 1.5); "
              f"convert / razorezi {convert_time / ours:.1f} x (bar >= 3)")
        print(f"  razorezi peak RSS {server.peak_rss_mib():.1f} MiB")
    finally:
        server.stop()


def bench_listing_during_thumbnails(work):
    share = work / "share-latency"
    share.mkdir()
    names = make_photos(share / "photos", count=200)
    (share / "folder").mkdir()
    for i in range(1000):
        (share / "folder" / f"note-{i:04d}.txt").write_text("x")
    server = Server(share)
    try:
        fetch_listing = lambda: server.fetch_length("/api/files?path=folder")  # noqa: E731
        idle = []
        for _ in range(30):
            took, reply = timed(fetch_listing)
            assert reply[0] == 200
            idle.append(took)
        pictures_done = threading.Event()
        failures = []

        def grid():
            def one(name):
                status, _ = server.fetch_length("/thumb/" + urllib.parse.quote("photos/" + name, safe=""))
                if status != 200:
                    failures.append((name, status))
            threads = [threading.Thread(target=one, args=(name,)) for name in names]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            pictures_done.set()

        started = time.perf_counter()
        grid_thread = threading.Thread(target=grid)
        grid_thread.start()
        during = []
        while not pictures_done.is_set():
            took, reply = timed(fetch_listing)
            assert reply[0] == 200
            during.append(took)
        grid_thread.join()
        pictures_took = time.perf_counter() - started
        assert not failures, failures[:5]
        idle.sort()
        during.sort()
        idle_median = idle[len(idle) // 2]
        during_median = during[len(during) // 2]
        print(f"listing during thumbnails: 200 thumbnails at once took {pictures_took:.1f} s; "
              f"{len(during)} listings of 1,000 entries meanwhile")
        print(f"  listing idle: median {idle_median * 1000:.1f} ms; during: median {during_median * 1000:.1f} ms, "
              f"worst {during[-1] * 1000:.1f} ms")
        print(f"  ratio during / idle (median) {during_median / idle_median:.2f} (bar <= 3); "
              f"worst {during[-1] * 1000:.0f} ms (bar < 1000 ms)")
    finally:
        server.stop()


ZIP_CLIENTS = [f"127.0.0.{host}" for host in range(2, 7)]
SERVER_CPUS = 2  # the small machine the bar is set for: both cores deflate


def started_on_cpus(share, cpus):
    """The server, started with the first `cpus` processors only (the client keeps them all)."""
    every = os.sched_getaffinity(0)
    os.sched_setaffinity(0, sorted(every)[:cpus])
    try:
        return Server(share)
    finally:
        os.sched_setaffinity(0, every)


def deflating_text(folder, count=8, size=16 * MiB):
    folder.mkdir()
    rng = random.Random(7)
    names = []
    for index in range(count):
        name = f"log-{index}.txt"
        (folder / name).write_bytes(rng.randbytes(size // 2).hex().encode())
        names.append("logs/" + name)
    return names


def zip_reply_status(server, address, names):
    """POSTs /dl-bulk for `names` from `address`, reads the whole reply; its status."""
    body = urllib.parse.urlencode({"paths": json.dumps(names)}).encode()
    head = (f"POST /dl-bulk HTTP/1.0\r\nHost: {server.host}:{server.port}\r\n"
            f"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: {len(body)}\r\n\r\n").encode()
    with socket.create_connection((server.host, server.port), timeout=600, source_address=(address, 0)) as sock:
        sock.sendall(head + body)
        first = b""
        while True:
            chunk = sock.recv(1 << 20)
            if not chunk:
                break
            if len(first) < 64:
                first += chunk[:64]
    return int(first.split(b" ", 2)[1])


def bench_listing_during_zips(work):
    share = work / "share-zip-latency"
    share.mkdir()
    names = deflating_text(share / "logs")
    (share / "folder").mkdir()
    for i in range(1000):
        (share / "folder" / f"note-{i:04d}.txt").write_text("x")
    server = started_on_cpus(share, SERVER_CPUS)
    try:
        fetch_listing = lambda: server.fetch_length("/api/files?path=folder")  # noqa: E731
        idle = []
        for _ in range(30):
            took, reply = timed(fetch_listing)
            assert reply[0] == 200
            idle.append(took)
        statuses = []
        lock = threading.Lock()

        def ask(address):
            status = zip_reply_status(server, address, names)
            with lock:
                statuses.append(status)

        started = time.perf_counter()
        askers = [threading.Thread(target=ask, args=(ZIP_CLIENTS[i % len(ZIP_CLIENTS)],)) for i in range(50)]
        for thread in askers:
            thread.start()
        during = []
        while any(thread.is_alive() for thread in askers):
            took, reply = timed(fetch_listing)
            assert reply[0] == 200
            during.append(took)
            time.sleep(0.05)
        zips_took = time.perf_counter() - started
        idle.sort()
        during.sort()
        idle_median = idle[len(idle) // 2]
        built = statuses.count(200)
        print(f"listing during ZIPs: 50 archives of {len(names) * 16} MiB asked at once, {built} built, "
              f"{len(statuses) - built} refused, in {zips_took:.1f} s, server on {SERVER_CPUS} CPUs; "
              f"{len(during)} listings of 1,000 entries meanwhile")
        print(f"  listing idle: median {idle_median * 1000:.1f} ms; during: median {during[len(during) // 2] * 1000:.1f} ms, "
              f"worst {during[-1] * 1000:.1f} ms")
        print(f"  ratio worst during / idle median {during[-1] / idle_median:.1f}; "
              f"median during / idle {during[len(during) // 2] / idle_median:.2f}; worst {during[-1] * 1000:.0f} ms (bar < 2000 ms)")
    finally:
        server.stop()


BENCHMARKS = {"zip": bench_zip, "thumbnails": bench_thumbnails, "latency": bench_listing_during_thumbnails,
              "zip-latency": bench_listing_during_zips}


def main():
    which = sys.argv[1:] or ["zip", "thumbnails", "latency", "zip-latency"]
    unknown = [name for name in which if name not in BENCHMARKS]
    if unknown:
        sys.exit(f"unknown benchmark {unknown[0]!r} (zip, thumbnails, latency, zip-latency), or no razorezi binary at that path")
    with tempfile.TemporaryDirectory(prefix="razorezi-media-bench-") as temp:
        work = pathlib.Path(temp)
        os.environ["TMPDIR"] = temp  # razorezi's temporary archives land here too
        for name in which:
            BENCHMARKS[name](work)


if __name__ == "__main__":
    main()
