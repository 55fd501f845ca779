#!/usr/bin/python3
"""Download and listing benchmarks of razorezi against Debian's nginx.

Started by bench/download.sh inside a loopback-only network namespace; both
servers serve the same files in the same run, so the ratios compare like with
like. Every step has a time limit and the run cleans up after itself.
"""
import json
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

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from conftest import Razorezi, require_loopback  # noqa: E402
from proc_stats import cpu_seconds, peak_rss_kib  # noqa: E402

GIB = 1 << 30
BIG_SIZE = GIB
LISTING_ENTRIES = 10_000
DOWNLOAD_ROUNDS = 5
WRK_SECONDS = 5
WRK_CONNECTIONS = 4

NGINX_CONF = """\
worker_processes 1;
daemon off;
master_process on;
pid {work}/nginx.pid;
error_log {work}/nginx-error.log;
{user}
events {{ worker_connections 1024; }}
http {{
    access_log off;
    sendfile on;
    tcp_nopush on;
    default_type application/octet-stream;
    client_body_temp_path {work}/tmp-body;
    proxy_temp_path {work}/tmp-proxy;
    fastcgi_temp_path {work}/tmp-fastcgi;
    uwsgi_temp_path {work}/tmp-uwsgi;
    scgi_temp_path {work}/tmp-scgi;
    server {{
        listen 127.0.0.1:{port};
        root {share};
        autoindex on;
        autoindex_format json;
    }}
}}
"""


def free_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def wait_for_port(port, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    sys.exit(f"nothing listens on port {port}")


def make_share(work):
    share = os.path.join(work, "share")
    many = os.path.join(share, "many")
    os.makedirs(many)
    block = os.urandom(1 << 20)
    with open(os.path.join(share, "big.bin"), "wb") as out:
        for _ in range(BIG_SIZE // len(block)):
            out.write(block)
    for i in range(LISTING_ENTRIES):
        with open(os.path.join(many, f"file_{i:05d}.txt"), "wb") as out:
            out.write(b"x" * (i % 100))
    return share


class Nginx:
    def __init__(self, work, share):
        port = free_port()
        user = "user root;" if os.geteuid() == 0 else ""
        conf = os.path.join(work, "nginx.conf")
        with open(conf, "w") as out:
            out.write(NGINX_CONF.format(work=work, share=share, port=port, user=user))
        self.proc = subprocess.Popen(["nginx", "-p", work, "-c", conf, "-e", os.path.join(work, "nginx-error.log")],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for_port(port)
        self.url = f"http://127.0.0.1:{port}"
        require_loopback(self.url)
        with open(f"/proc/{self.proc.pid}/task/{self.proc.pid}/children") as children:
            self.pid = int(children.read().split()[0])  # the one worker serves every request

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGQUIT)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def curl_download(url):
    out = subprocess.run(["curl", "-s", "--noproxy", "*", "-o", "/dev/null", "-w", "%{size_download} %{time_total}",
                          url], capture_output=True, text=True, timeout=120, check=True).stdout.split()
    size, seconds = int(out[0]), float(out[1])
    if size != BIG_SIZE:
        sys.exit(f"{url} sent {size} bytes, expected {BIG_SIZE}")
    return size / seconds


def bench_download(servers, paths):
    """Alternates the servers; gives per server the throughputs and CPU s/GiB."""
    results = {name: {"rates": [], "cpu": 0.0} for name in servers}
    for _ in range(DOWNLOAD_ROUNDS):
        for name, server in servers.items():
            before = cpu_seconds(server.pid)
            results[name]["rates"].append(curl_download(server.url + paths[name]))
            results[name]["cpu"] += cpu_seconds(server.pid) - before
    for result in results.values():
        result["cpu"] /= DOWNLOAD_ROUNDS * BIG_SIZE / GIB
    return results


def listing_count(url, key):
    with subprocess.Popen(["curl", "-s", "--noproxy", "*", url], stdout=subprocess.PIPE) as proc:
        body = proc.stdout.read()
    data = json.loads(body)
    return len(data[key] if key else data)


def wrk_requests_per_second(url):
    out = subprocess.run(["wrk", "-t1", f"-c{WRK_CONNECTIONS}", f"-d{WRK_SECONDS}s", "-H", "Connection: close", url],
                         capture_output=True, text=True, timeout=WRK_SECONDS + 60, check=True).stdout
    match = re.search(r"Requests/sec:\s*([\d.]+)", out)
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    if not match or errors:
        sys.exit(f"wrk failed on {url}:\n{out}")
    return float(match.group(1))


def main():
    if os.environ.get("RAZOREZI_IN_NETNS") != "1":
        sys.exit("run through bench/download.sh (loopback-only network namespace)")
    work = tempfile.mkdtemp(prefix="razorezi-bench-")
    servers = {}
    try:
        print(f"preparing {BIG_SIZE // GIB} GiB file and {LISTING_ENTRIES} entries in {work} ...", flush=True)
        share = make_share(work)
        servers["nginx"] = Nginx(work, share)
        servers["razorezi"] = Razorezi(share)

        # Warm the page cache and check both serve the same bytes.
        for name, server in servers.items():
            curl_download(server.url + ("/big.bin" if name == "nginx" else "/dl/big.bin"))
        down = bench_download(servers, {"nginx": "/big.bin", "razorezi": "/dl/big.bin"})
        rss_after_download = {name: peak_rss_kib(server.pid) for name, server in servers.items()}

        listing_urls = {"nginx": servers["nginx"].url + "/many/",
                        "razorezi": servers["razorezi"].url + "/api/files?path=many"}
        for name, key in (("nginx", None), ("razorezi", "files")):
            count = listing_count(listing_urls[name], key)
            if count != LISTING_ENTRIES:
                sys.exit(f"{name} listed {count} entries, expected {LISTING_ENTRIES}")
        rps = {name: wrk_requests_per_second(url) for name, url in listing_urls.items()}

        rss = {name: peak_rss_kib(server.pid) for name, server in servers.items()}
    finally:
        for server in servers.values():
            server.stop()
        shutil.rmtree(work, ignore_errors=True)

    best = {name: max(r["rates"]) for name, r in down.items()}
    median = {name: statistics.median(r["rates"]) for name, r in down.items()}
    gbps = lambda rate: f"{rate / 1e9:.2f} GB/s"
    print(f"download 1 GiB, best of {DOWNLOAD_ROUNDS}: razorezi {gbps(best['razorezi'])} "
          f"(median {gbps(median['razorezi'])}), nginx {gbps(best['nginx'])} (median {gbps(median['nginx'])})")
    print(f"  throughput ratio razorezi/nginx: {best['razorezi'] / best['nginx']:.2f} "
          f"(median {median['razorezi'] / median['nginx']:.2f}; bar >= 1.0)")
    print(f"  server CPU seconds per GiB: razorezi {down['razorezi']['cpu']:.3f}, nginx {down['nginx']['cpu']:.3f}")
    ms = {name: 1000 * WRK_CONNECTIONS / value for name, value in rps.items()}
    print(f"listing {LISTING_ENTRIES} entries (wrk, {WRK_CONNECTIONS} connections, {WRK_SECONDS} s): "
          f"razorezi {rps['razorezi']:.1f} req/s ({ms['razorezi']:.1f} ms/request), "
          f"nginx {rps['nginx']:.1f} req/s ({ms['nginx']:.1f} ms/request)")
    print(f"  request time ratio razorezi/nginx: {rps['nginx'] / rps['razorezi']:.2f} (bar <= 2)")
    mib = lambda kib: f"{kib / 1024:.1f} MiB"
    print(f"peak RSS through the downloads: razorezi {mib(rss_after_download['razorezi'])} (bar < 32 MiB), "
          f"nginx worker {mib(rss_after_download['nginx'])}")
    print(f"peak RSS through the whole run (listings included): razorezi {mib(rss['razorezi'])}, "
          f"nginx worker {mib(rss['nginx'])}")


if __name__ == "__main__":
    main()
