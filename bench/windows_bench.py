#!/usr/bin/python3
"""The Windows build under wine against the Linux build, in one run.

Both builds serve the same share at the same time; rounds alternate between
them (and which goes first), so every ratio compares like with like:
  - download of a 1 GiB file with curl: throughput, best and median round,
    server CPU seconds per GiB;
  - upload of the same 1 GiB as one multipart request (sent with sendfile):
    throughput, server CPU seconds per GiB; the saved file is checked and
    removed after each round;
  - listing of a 10,000-entry folder (/api/files) with wrk, Connection: close;
  - each server process's peak RSS.
Under wine the server's CPU time is razorezi.exe's plus the wineserver's
(wine's socket waits and completions go through it).

Measuring (inside the loopback-only namespace, started by bench/windows.sh,
which sets RAZOREZI_BIN, RAZOREZI_WINDOWS_EXE and WINEPREFIX):
    windows_bench.py
Recording the table of a run's log into RESULTS.md (no server, no wine):
    windows_bench.py --record LOG RESULTS_MD
Every step has a time limit; the run removes its files and stops its wine
server at the end.
"""
import datetime
import os
import pathlib
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(HERE))

GIB = 1 << 30
MIB = 1 << 20
BIG_SIZE = GIB
LISTING_ENTRIES = 10_000
DOWNLOAD_ROUNDS = 5
UPLOAD_ROUNDS = 5
LISTING_ROUNDS = 3
WRK_SECONDS = 5
WRK_CONNECTIONS = 4
WINE_LAUNCHER = ROOT / "scripts" / "windows" / "wine-razorezi"
TITLE = "## Windows build under wine"


def run_quietly(command, timeout):
    """Runs a helper command; its failure is reported, not fatal."""
    try:
        return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=timeout).returncode
    except subprocess.TimeoutExpired:
        print(f"  {' '.join(command)} did not finish in {timeout} s", flush=True)
        return None


def wineserver_pid(prefix):
    """The wine server of `prefix` (started inside this namespace), or None."""
    wanted = b"WINEPREFIX=" + os.fsencode(prefix) + b"\0"
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/comm", "rb") as comm:
                if not comm.read().startswith(b"wineserver"):
                    continue
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if wanted in environ.read():
                    return int(entry)
        except OSError:
            continue
    return None


class Server:
    """One build serving the share: the harness's Razorezi process plus the
    processes whose CPU time counts as the server's."""

    def __init__(self, name, launcher, share, extra_pids=()):
        import conftest
        conftest.BIN = str(launcher)
        conftest.UNDER_WINE = True  # only strips the CR of Windows console lines
        started = time.perf_counter()
        self.proc = conftest.Razorezi(share)
        self.start_seconds = time.perf_counter() - started
        self.name = name
        self.url = self.proc.url
        self.pid = self.proc.pid  # wine-razorezi execs wine: this is razorezi.exe itself
        self.cpu_pids = [self.pid, *extra_pids]

    def cpu(self):
        """CPU seconds used so far by each of the server's processes."""
        from proc_stats import cpu_seconds
        return [cpu_seconds(pid) for pid in self.cpu_pids]

    def stop(self):
        self.proc.stop()
        if self.proc.proc.stdin and not self.proc.proc.stdin.closed:
            self.proc.proc.stdin.close()  # ends the input relay of wine-razorezi


def make_share(work):
    share = os.path.join(work, "share")
    many = os.path.join(share, "many")
    os.makedirs(many)
    block = os.urandom(MIB)
    with open(os.path.join(share, "big.bin"), "wb") as out:
        for _ in range(BIG_SIZE // MIB):
            out.write(block)
    for i in range(LISTING_ENTRIES):
        with open(os.path.join(many, f"file_{i:05d}.txt"), "wb") as out:
            out.write(b"x" * (i % 100))
    return share


def curl_download(url):
    out = subprocess.run(["curl", "-sS", "--fail", "--noproxy", "*", "-o", "/dev/null",
                          "-w", "%{size_download} %{time_total}", url],
                         capture_output=True, text=True, timeout=120, check=True).stdout.split()
    size, seconds = int(out[0]), float(out[1])
    if size != BIG_SIZE:
        sys.exit(f"{url} sent {size} bytes, expected {BIG_SIZE}")
    return size / seconds


def timed_upload(server, source, name):
    """Sends `source` as one multipart request; returns the seconds taken and
    the saved file's path relative to the share."""
    import json
    from upload_bench import read_reply, send_multipart
    started = time.perf_counter()
    with socket.create_connection((server.proc.host, server.proc.port), timeout=120) as sock:
        send_multipart(sock, server.proc.host, source, name)
        status, body = read_reply(sock)
    seconds = time.perf_counter() - started
    if status != 200:
        sys.exit(f"{server.name}: upload failed: {status} {body[:200]!r}")
    [saved] = json.loads(body)["saved"]
    return seconds, saved


def same_ends(a, b):
    """The first and last MiB of both files are equal (the sizes are checked apart)."""
    with open(a, "rb") as one, open(b, "rb") as other:
        if one.read(MIB) != other.read(MIB):
            return False
        one.seek(-MIB, os.SEEK_END)
        other.seek(-MIB, os.SEEK_END)
        return one.read() == other.read()


def listing_count(url):
    import json
    body = subprocess.run(["curl", "-sS", "--fail", "--noproxy", "*", url], capture_output=True,
                          timeout=60, check=True).stdout
    return len(json.loads(body)["files"])


def wrk_requests_per_second(url):
    out = subprocess.run(["wrk", "-t1", f"-c{WRK_CONNECTIONS}", f"-d{WRK_SECONDS}s", "-H", "Connection: close", url],
                         capture_output=True, text=True, timeout=WRK_SECONDS + 60, check=True).stdout
    match = re.search(r"Requests/sec:\s*([\d.]+)", out)
    if not match or re.search(r"Non-2xx or 3xx responses|Socket errors", out):
        sys.exit(f"wrk failed on {url}:\n{out}")
    return float(match.group(1))


def rounds(servers, count):
    """Yields (round, server) with the servers alternating, and which of them
    goes first alternating too."""
    for number in range(count):
        order = servers if number % 2 == 0 else servers[::-1]
        for server in order:
            yield number, server


def measure(servers, share):
    figures = {server.name: {"down": [], "up": [], "rps": []} for server in servers}
    cpu = {(server.name, key): [0.0] * len(server.cpu_pids) for server in servers for key in ("down", "up")}

    def count_cpu(server, key, before):
        cpu[server.name, key] = [total + after - start
                                 for total, start, after in zip(cpu[server.name, key], before, server.cpu())]

    # Warm the page cache; each build serves the whole file.
    for server in servers:
        curl_download(server.url + "/dl/big.bin")
    for _, server in rounds(servers, DOWNLOAD_ROUNDS):
        before = server.cpu()
        figures[server.name]["down"].append(curl_download(server.url + "/dl/big.bin"))
        count_cpu(server, "down", before)
    print("downloads done", flush=True)

    source = os.path.join(share, "big.bin")
    for number, server in rounds(servers, UPLOAD_ROUNDS):
        before = server.cpu()
        seconds, saved = timed_upload(server, source, f"upload-{server.name}-{number}.bin")
        count_cpu(server, "up", before)
        stored = os.path.join(share, saved)
        size = os.path.getsize(stored)
        if size != BIG_SIZE or not same_ends(stored, source):
            sys.exit(f"{server.name}: the uploaded file {saved} holds {size} bytes, not the {BIG_SIZE} sent")
        os.remove(stored)
        figures[server.name]["up"].append(BIG_SIZE / seconds)
    print("uploads done", flush=True)

    for server in servers:
        count = listing_count(server.url + "/api/files?path=many")
        if count != LISTING_ENTRIES:
            sys.exit(f"{server.name} listed {count} entries, expected {LISTING_ENTRIES}")
    for _, server in rounds(servers, LISTING_ROUNDS):
        figures[server.name]["rps"].append(wrk_requests_per_second(server.url + "/api/files?path=many"))
    print("listings done", flush=True)

    from proc_stats import peak_rss_kib
    for server in servers:
        figures[server.name]["rss"] = peak_rss_kib(server.pid)
        # CPU seconds per GiB: the server process's, then the wineserver's if any.
        for key, count in (("down", DOWNLOAD_ROUNDS), ("up", UPLOAD_ROUNDS)):
            figures[server.name][key + "_cpu_parts"] = [s / (count * BIG_SIZE / GIB) for s in cpu[server.name, key]]
            figures[server.name][key + "_cpu"] = sum(figures[server.name][key + "_cpu_parts"])
    return figures


def report(figures, servers, stderr):
    linux, wine = figures["linux"], figures["wine"]
    rate = lambda value: f"{value / MIB:,.0f} MiB/s"
    each = lambda values: ", ".join(f"{v / MIB:,.0f}" for v in values)
    print()
    print(f"start-up to the running line: Linux build {servers[0].start_seconds * 1000:.0f} ms, "
          f"wine build {servers[1].start_seconds * 1000:.0f} ms")
    for key, what in (("down", f"download 1 GiB, {DOWNLOAD_ROUNDS} rounds"),
                      ("up", f"upload 1 GiB multipart, {UPLOAD_ROUNDS} rounds")):
        print(f"{what} (MiB/s): Linux build {each(linux[key])}; wine build {each(wine[key])}")
        print(f"  best: Linux {rate(max(linux[key]))}, wine {rate(max(wine[key]))}, "
              f"ratio wine/Linux {max(wine[key]) / max(linux[key]):.2f}")
        print(f"  median: Linux {rate(statistics.median(linux[key]))}, wine {rate(statistics.median(wine[key]))}, "
              f"ratio wine/Linux {statistics.median(wine[key]) / statistics.median(linux[key]):.2f}")
        parts = wine[key + "_cpu_parts"]
        split = f"razorezi.exe {parts[0]:.2f} + wineserver {parts[1]:.2f}" if len(parts) > 1 else "razorezi.exe alone"
        print(f"  server CPU seconds per GiB: Linux {linux[key + '_cpu']:.2f}, wine {wine[key + '_cpu']:.2f} ({split})")
    ms = lambda rps: 1000 * WRK_CONNECTIONS / rps
    print(f"listing {LISTING_ENTRIES:,} entries (wrk, {WRK_CONNECTIONS} connections, {WRK_SECONDS} s, "
          f"Connection: close), requests/s: Linux build {', '.join(f'{v:.1f}' for v in linux['rps'])}; "
          f"wine build {', '.join(f'{v:.1f}' for v in wine['rps'])}")
    print(f"  best: Linux {max(linux['rps']):.1f} ({ms(max(linux['rps'])):.0f} ms/request), "
          f"wine {max(wine['rps']):.1f} ({ms(max(wine['rps'])):.0f} ms/request), "
          f"ratio wine/Linux {max(wine['rps']) / max(linux['rps']):.2f}")
    print(f"peak RSS: Linux build {linux['rss'] / 1024:.1f} MiB, "
          f"wine build (razorezi.exe with wine's libraries) {wine['rss'] / 1024:.1f} MiB")
    # wrk drops its open connections mid-reply when its time is up; each build
    # notes those (Broken pipe on Linux, Connection reset under wine).
    for server in servers:
        lines = stderr[server.name]
        print(f"{server.name} build's standard error: {len(lines)} lines" + (", the first:" if lines else ""))
        for line in lines[:5]:
            print(f"  {line[:240]}")

    rows = [
        (f"Download 1 GiB, throughput, best of {DOWNLOAD_ROUNDS}", max(linux["down"]), max(wine["down"]), rate),
        (f"Download 1 GiB, throughput, median of {DOWNLOAD_ROUNDS}", statistics.median(linux["down"]),
         statistics.median(wine["down"]), rate),
        ("Download, server CPU seconds per GiB", linux["down_cpu"], wine["down_cpu"], lambda v: f"{v:.2f} s"),
        (f"Upload 1 GiB multipart, throughput, best of {UPLOAD_ROUNDS}", max(linux["up"]), max(wine["up"]), rate),
        (f"Upload 1 GiB multipart, throughput, median of {UPLOAD_ROUNDS}", statistics.median(linux["up"]),
         statistics.median(wine["up"]), rate),
        ("Upload, server CPU seconds per GiB", linux["up_cpu"], wine["up_cpu"], lambda v: f"{v:.2f} s"),
        (f"Listing 10,000 entries, requests per second, best of {LISTING_ROUNDS}", max(linux["rps"]),
         max(wine["rps"]), lambda v: f"{v:.1f} ({ms(v):.0f} ms per request)"),
        ("Peak RSS of the server process", linux["rss"], wine["rss"], lambda v: f"{v / 1024:.1f} MiB"),
    ]
    ratio = lambda value: f"{value:.2f}" if value < 10 else f"{value:.0f}"
    print()
    print("| measurement | Linux build | wine build | ratio wine/Linux |")
    print("|---|---|---|---|")
    for name, linux_value, wine_value, shown in rows:
        print(f"| {name} | {shown(linux_value)} | {shown(wine_value)} | {ratio(wine_value / linux_value)} |")


def main():
    if os.environ.get("RAZOREZI_IN_NETNS") != "1":
        sys.exit("run through bench/windows.sh (loopback-only network namespace)")
    linux_bin = os.environ.get("RAZOREZI_BIN", "")
    exe = os.environ.get("RAZOREZI_WINDOWS_EXE", "")
    prefix = os.environ.get("WINEPREFIX", "")
    if not os.access(linux_bin, os.X_OK) or not os.path.isfile(exe) or not prefix:
        sys.exit("set RAZOREZI_BIN, RAZOREZI_WINDOWS_EXE and WINEPREFIX (bench/windows.sh does)")
    # A stopped run still stops its servers and its wine server and removes its files.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    began = time.perf_counter()
    load_start = os.getloadavg()[0]
    work = tempfile.mkdtemp(prefix="razorezi-windows-bench-")
    servers = []
    stderr = {}
    try:
        if shutil.disk_usage(work).free < 3 * BIG_SIZE:
            sys.exit(f"needs {3 * BIG_SIZE / GIB:.0f} GiB free under {work}")
        print(f"preparing a {BIG_SIZE // GIB} GiB file and {LISTING_ENTRIES:,} entries in {work} ...", flush=True)
        share = make_share(work)
        version = subprocess.run(["wine", "--version"], capture_output=True, text=True, timeout=60).stdout.strip()
        print(f"wine: {version}, prefix {prefix}", flush=True)
        print(f"binaries: Linux {linux_bin}, Windows {exe}", flush=True)
        run_quietly(["wineboot", "-i"], timeout=300)
        run_quietly(["wineserver", "-p"], timeout=60)
        server_pid = wineserver_pid(prefix)
        if server_pid is None:
            print("  no wine server of this prefix found: the wine build's CPU is razorezi.exe's alone", flush=True)
        servers.append(Server("linux", linux_bin, share))
        servers.append(Server("wine", WINE_LAUNCHER, share, [server_pid] if server_pid else []))
        print(f"Linux build at {servers[0].url}, wine build at {servers[1].url}", flush=True)
        figures = measure(servers, share)
        stderr = {server.name: list(server.proc.stderr_lines) for server in servers}
    finally:
        for server in servers:
            server.stop()
        run_quietly(["wineserver", "-k"], timeout=60)
        shutil.rmtree(work, ignore_errors=True)
    report(figures, servers, stderr)
    print()
    print(f"wine version: {version}")
    print(f"load average: {load_start:.1f} at the start, {os.getloadavg()[0]:.1f} at the end")
    print(f"run took {time.perf_counter() - began:.0f} s")


def record(log_path, results_path):
    """Puts the table of a run's log into RESULTS.md as its section (replaced
    if there, else appended); the rest of the file stays as it is."""
    text_log = pathlib.Path(log_path).read_text()
    table = [line for line in text_log.splitlines() if line.startswith("|")]
    version = re.search(r"^wine version: (.+)$", text_log, re.M)
    load = re.search(r"^load average: ([0-9.]+) at the start, ([0-9.]+) at the end", text_log, re.M)
    took = re.search(r"^run took (\d+) s", text_log, re.M)
    binaries = re.search(r"^binaries: Linux (.+), Windows (.+)$", text_log, re.M)
    if not table or not version or not load or not took or not binaries:
        sys.exit("windows_bench: no complete run in the log; RESULTS.md left as it was")
    commit = subprocess.run(["git", "-C", str(ROOT), "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip()
    shown = lambda path: os.path.relpath(path, ROOT) if path.startswith(str(ROOT) + "/") else path
    section = "\n".join([
        TITLE, "",
        f"Written by `bench/windows.sh` on {datetime.date.today()} at commit {commit}: the Linux build "
        f"(`{shown(binaries.group(1))}`) and the Windows build (`{shown(binaries.group(2))}`) under "
        f"{version.group(1)}, serving the same share at the same time in one run, rounds alternating; "
        f"{os.cpu_count()} CPUs, load average {load.group(1)} at the start and {load.group(2)} at the end, "
        f"the run took {took.group(1)} s. Throughput and requests per second: a ratio below 1 means the wine "
        "build is slower. CPU and memory: above 1 means it uses more. The wine build's CPU time is "
        "razorezi.exe's plus the wineserver's; its RSS includes wine's own libraries.",
        "",
        "Wine is not Windows: these figures show the program's cost through wine's translation layer (the "
        "Windows socket calls and TransmitFile carried out by wine in Linux system calls, with the wineserver "
        "in between), not Windows' own network stack or TransmitFile. They say what the Windows build loses "
        "under wine on this machine, not how fast it is on Windows.",
        "", *table, ""])
    results = pathlib.Path(results_path)
    text = results.read_text() if results.exists() else "# Benchmark results\n"
    start = text.find(TITLE)
    if start < 0:
        text = text.rstrip("\n") + "\n\n" + section
    else:
        end = text.find("\n## ", start + len(TITLE))
        text = text[:start] + section + ("\n" + text[end + 1:] if end >= 0 else "")
    results.write_text(text)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--record":
        record(sys.argv[2], sys.argv[3])
    else:
        main()
