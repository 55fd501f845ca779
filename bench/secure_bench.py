#!/usr/bin/python3
"""Secure-mode benchmarks (started by bench/secure.sh inside a loopback-only
network namespace): HTTPS download against nginx over HTTPS, thumbnails on
new connections over HTTPS against HTTP, idle TLS connections' memory."""
import asyncio
import concurrent.futures
import datetime
import os
import pathlib
import resource
import shutil
import ssl
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from conftest import Razorezi  # noqa: E402
from proc_stats import cpu_seconds, rss_kib  # noqa: E402
from secure_client import SecureServer  # noqa: E402
from store_bench import Nginx, free_port, wait_for_port  # noqa: E402

GIB = 1 << 30
DOWNLOAD_ROUNDS = 3
THUMBNAILS = 200
# A browser opens about six connections to one host at once.
PARALLEL = 6
THUMBNAIL_ROUNDS = 5
IDLE_CONNECTIONS = 10_000
UPLOAD_ROUNDS = 2
# The browser-grade client (Node's TLS): uploads the page's way, thumbnails
# on new connections with sessions resumed.
NODE_CLIENT = pathlib.Path(__file__).resolve().parent / "secure_node_client.mjs"
ROOT = pathlib.Path(__file__).resolve().parent.parent
TITLE = "## Secure mode (HTTPS)"
# Where the section goes (SECURE_BENCH_RESULTS= writes nothing).
RESULTS = os.environ.get("SECURE_BENCH_RESULTS", str(ROOT / "bench" / "RESULTS.md"))

NGINX_TLS_CONF = """\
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
    default_type application/octet-stream;
    client_body_temp_path {work}/tmp-body;
    proxy_temp_path {work}/tmp-proxy;
    fastcgi_temp_path {work}/tmp-fastcgi;
    uwsgi_temp_path {work}/tmp-uwsgi;
    scgi_temp_path {work}/tmp-scgi;
    server {{
        listen 127.0.0.1:{port} ssl;
        ssl_certificate {work}/nginx.pem;
        ssl_certificate_key {work}/nginx.key;
        ssl_protocols TLSv1.2 TLSv1.3;
        root {share};
    }}
}}
"""


class TlsNginx(Nginx):
    """nginx over HTTPS with a P-256 certificate the same authority signs."""

    def __init__(self, work, share, authority_folder):
        key, pem = os.path.join(work, "nginx.key"), os.path.join(work, "nginx.pem")
        ext = os.path.join(work, "nginx.ext")
        with open(ext, "w") as out:
            out.write("subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n")
        for args in (["ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", key],
                     ["req", "-new", "-key", key, "-subj", "/CN=nginx bench", "-out", pem + ".csr"],
                     ["x509", "-req", "-in", pem + ".csr", "-CA", f"{authority_folder}/ca.crt",
                      "-CAkey", f"{authority_folder}/ca-key.pem", "-CAcreateserial", "-days", "30",
                      "-extfile", ext, "-out", pem]):
            subprocess.run(["openssl", *args], check=True, capture_output=True)
        port = free_port()
        user = "user root;" if os.geteuid() == 0 else ""
        conf = os.path.join(work, "nginx.conf")
        with open(conf, "w") as out:
            out.write(NGINX_TLS_CONF.format(work=work, share=share, port=port, user=user))
        self.proc = subprocess.Popen(["nginx", "-p", work, "-c", conf, "-e", os.path.join(work, "nginx-error.log")],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for_port(port)
        self.url = f"https://127.0.0.1:{port}"
        with open(f"/proc/{self.proc.pid}/task/{self.proc.pid}/children") as children:
            self.pid = int(children.read().split()[0])


def curl_rate(url, ca_file, cipher):
    out = subprocess.run(["curl", "-s", "--noproxy", "*", "--cacert", str(ca_file), "--tls-max", "1.2",
                          "--ciphers", cipher, "-o", "/dev/null", "-w", "%{size_download} %{time_total}", url],
                         capture_output=True, text=True, timeout=300, check=True).stdout.split()
    size, seconds = int(out[0]), float(out[1])
    if size != GIB:
        sys.exit(f"{url} sent {size} bytes, expected {GIB}")
    return size / seconds


def bench_download(servers, ca_file):
    cipher = "ECDHE-ECDSA-AES128-GCM-SHA256"
    results = {name: {"rates": [], "cpu": 0.0} for name in servers}
    for _ in range(DOWNLOAD_ROUNDS):
        for name, (url, pid) in servers.items():
            before = cpu_seconds(pid)
            results[name]["rates"].append(curl_rate(url, ca_file, cipher))
            results[name]["cpu"] += cpu_seconds(pid) - before
    for result in results.values():
        result["cpu"] /= DOWNLOAD_ROUNDS
    return results, cipher


def fetch_all(server, names, tls):
    """Each thumbnail on a new connection, PARALLEL at once; over TLS each
    connection resumes the last session it saw, as a browser does."""
    latest = {"session": None}
    context = server.context() if tls else None

    def one(name):
        request = f"GET /thumb/{name} HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\n\r\n".encode()
        if tls:
            reply, facts = server.tls_raw(request, context=context, session=latest["session"])
            latest["session"] = facts["session"]
        else:
            reply = server.raw(request)
        if reply.status != 200:
            sys.exit(f"/thumb/{name}: {reply.status_line}")

    started = time.perf_counter()
    with concurrent.futures.ThreadPoolExecutor(PARALLEL) as pool:
        list(pool.map(one, names))
    return time.perf_counter() - started


def node_run(server, *args):
    """One run of the Node client against `server`: its seconds and the
    server's CPU seconds during it."""
    before = cpu_seconds(server.pid)
    out = subprocess.run(["node", str(NODE_CLIENT), args[0], server.url, str(getattr(server, "ca_file", "")), *args[1:]],
                         capture_output=True, text=True, timeout=600)
    if out.returncode != 0:
        sys.exit(f"node client {args[0]} against {server.url}: {out.stderr.strip()}")
    return float(out.stdout.split()[-1]), cpu_seconds(server.pid) - before


def bench_node_upload(servers, source, share):
    """1 GiB the page's tus way over each of `servers` ({name: server}),
    rounds alternating: best seconds and mean server CPU seconds."""
    results = {name: {"seconds": [], "cpu": []} for name in servers}
    for round_number in range(UPLOAD_ROUNDS):
        for name, server in servers.items():
            stored = f"uploaded-{name}-{round_number}.bin"
            subprocess.run(["sync"], check=True)
            seconds, cpu = node_run(server, "upload", str(source), stored)
            # Wherever the server placed it (its upload folder, maybe renamed).
            placed = [path for path in share.rglob("*") if path.is_file() and path.suffix == ".bin"
                      and path.name != "big.bin"]
            if len(placed) != 1 or placed[0].stat().st_size != GIB:
                sys.exit(f"{name}: expected one stored upload of {GIB} bytes, found {placed} among {sorted(map(str, share.rglob('*.bin')))}")
            placed[0].unlink()
            results[name]["seconds"].append(seconds)
            results[name]["cpu"].append(cpu)
    return {name: (min(r["seconds"]), statistics.mean(r["cpu"])) for name, r in results.items()}


def bench_node_thumbnails(servers, names_file):
    """The cached thumbnails over each of `servers`, rounds alternating:
    median seconds and median server CPU seconds."""
    results = {name: {"seconds": [], "cpu": []} for name in servers}
    for _ in range(THUMBNAIL_ROUNDS):
        for name, server in servers.items():
            seconds, cpu = node_run(server, "thumbs", str(names_file), str(PARALLEL))
            results[name]["seconds"].append(seconds)
            results[name]["cpu"].append(cpu)
    return {name: (statistics.median(r["seconds"]), statistics.median(r["cpu"])) for name, r in results.items()}


async def hold_idle(host, port, ca_file, count):
    context = ssl.create_default_context(cafile=str(ca_file))
    held = []
    for start in range(0, count, 200):
        opened = await asyncio.gather(*(asyncio.open_connection(host, port, ssl=context, server_hostname=host)
                                        for _ in range(min(200, count - start))))
        held.extend(opened)
    return held


def record(rows):
    """Puts the table into RESULTS.md as its section (replaced if there, else
    appended); the rest of the file stays as it is."""
    if not RESULTS:
        return
    commit = subprocess.run(["git", "-C", str(ROOT), "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip()
    load = os.getloadavg()[0]
    section = "\n".join([
        TITLE, "",
        f"Written by `bench/secure.sh` on {datetime.date.today()} at commit {commit}, binary "
        f"`{os.path.relpath(os.environ['RAZOREZI_BIN'], ROOT)}`, {os.cpu_count()} CPUs, load average at the end "
        f"{load:.1f}. The clients are curl (downloads), Python's ssl module with TCP_NODELAY and session "
        "resumption (thumbnails, Python client: its own TLS work is part of the HTTPS times) and Node's "
        "https with an Agent that keeps TLS sessions but not connections (thumbnails, Node client, whose own "
        "handshakes are in its times too; uploads). "
        "This kernel offers no TLS offload (no `tls` ULP), so downloads over TLS are read and encrypted by "
        "the program.",
        "", "| measurement | anchor | razorezi | bar | met |", "|---|---|---|---|---|",
        *[f"| {a} | {b} | {c} | {d} | {e} |" for a, b, c, d, e in rows], ""])
    results = pathlib.Path(RESULTS)
    text = results.read_text() if results.exists() else "# Benchmark results\n"
    start = text.find(TITLE)
    if start < 0:
        text = text.rstrip("\n") + "\n\n" + section
    else:
        end = text.find("\n## ", start + len(TITLE))
        text = text[:start] + section + ("\n" + text[end + 1:] if end >= 0 else "")
    results.write_text(text)


def main():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    work = tempfile.mkdtemp(prefix="razorezi-secure-bench-")
    servers = []
    try:
        share = pathlib.Path(work) / "share"
        (share / "pictures").mkdir(parents=True)
        block = os.urandom(1 << 20)
        with open(share / "big.bin", "wb") as out:
            for _ in range(GIB // len(block)):
                out.write(block)
        from PIL import Image
        names = []
        for i in range(THUMBNAILS):
            name = f"pictures/p{i:03d}.jpg"
            Image.effect_noise((640, 480), 40 + i % 50).convert("RGB").save(share / name, quality=85)
            names.append(name)
        config = pathlib.Path(work) / "config"
        config.mkdir()
        secure = SecureServer(share, config, env={"RAZOREZI_HEAD_DEADLINE_SECONDS": "600"})
        servers.append(secure)
        plain = Razorezi(share)
        servers.append(plain)
        nginx = TlsNginx(work, share, secure.folder)
        servers.append(nginx)

        results, cipher = bench_download({"razorezi": (secure.url + "/dl/big.bin", secure.pid),
                                          "nginx": (nginx.url + "/big.bin", nginx.pid)}, secure.ca_file)
        best = {name: max(result["rates"]) for name, result in results.items()}
        print(f"HTTPS download 1 GiB ({cipher}), best of {DOWNLOAD_ROUNDS}: razorezi {best['razorezi'] / 2**20:.0f} MiB/s, "
              f"nginx {best['nginx'] / 2**20:.0f} MiB/s, ratio {best['razorezi'] / best['nginx']:.2f}")
        print(f"HTTPS download CPU seconds per GiB: razorezi {results['razorezi']['cpu']:.3f}, "
              f"nginx {results['nginx']['cpu']:.3f}")

        # Each server makes every thumbnail once (as a first visit does), then
        # serves them from its cache.
        cold = {"https": fetch_all(secure, names, True), "http": fetch_all(plain, names, False)}
        print(f"{THUMBNAILS} thumbnails made and sent, new connections ({PARALLEL} at once), first visit: "
              f"HTTPS {cold['https'] * 1000:.0f} ms, HTTP {cold['http'] * 1000:.0f} ms, "
              f"ratio {cold['https'] / cold['http']:.2f}")
        times = {"https": [], "http": []}
        for _ in range(THUMBNAIL_ROUNDS):
            times["https"].append(fetch_all(secure, names, True))
            times["http"].append(fetch_all(plain, names, False))
        https, http = statistics.median(times["https"]), statistics.median(times["http"])
        print(f"{THUMBNAILS} thumbnails from the cache, new connections ({PARALLEL} at once), median of {THUMBNAIL_ROUNDS}: "
              f"HTTPS {https * 1000:.0f} ms, HTTP {http * 1000:.0f} ms, ratio {https / http:.2f}")

        names_file = pathlib.Path(work) / "thumbnails.txt"
        names_file.write_text("\n".join(names) + "\n")
        node_thumbs = bench_node_thumbnails({"https": secure, "http": plain}, names_file)
        (n_https, n_https_cpu), (n_http, n_http_cpu) = node_thumbs["https"], node_thumbs["http"]
        print(f"{THUMBNAILS} thumbnails from the cache, Node client, new connections, sessions resumed, "
              f"median of {THUMBNAIL_ROUNDS}: HTTPS {n_https * 1000:.0f} ms ({n_https_cpu:.2f} s server CPU), "
              f"HTTP {n_http * 1000:.0f} ms ({n_http_cpu:.2f} s server CPU), ratio {n_https / n_http:.2f}")

        uploads = bench_node_upload({"https": secure, "http": plain}, share / "big.bin", share)
        (u_https, u_https_cpu), (u_http, u_http_cpu) = uploads["https"], uploads["http"]
        print(f"Upload 1 GiB the page's tus way, best of {UPLOAD_ROUNDS}: HTTPS {GIB / u_https / 2**20:.0f} MiB/s "
              f"({u_https_cpu:.2f} s server CPU), HTTP {GIB / u_http / 2**20:.0f} MiB/s ({u_http_cpu:.2f} s server CPU), "
              f"CPU ratio HTTP/HTTPS {u_http_cpu / u_https_cpu:.2f}")

        idle_before = rss_kib(secure.pid)
        loop = asyncio.new_event_loop()
        held = loop.run_until_complete(hold_idle(secure.host, secure.port, secure.ca_file, IDLE_CONNECTIONS))
        time.sleep(2)
        rss = rss_kib(secure.pid)
        served = secure.tls_request("GET", "/trust").status == 200
        print(f"{len(held)} idle TLS connections: RSS {rss / 1024:.0f} MiB (before {idle_before / 1024:.0f} MiB), "
              f"a request still served: {'yes' if served else 'no'}")
        for _, writer in held:
            writer.transport.abort()
        loop.close()
        ratio = best["razorezi"] / best["nginx"]
        yes = lambda met: "yes" if met else "**no**"
        record([
            ("Download 1 GiB over HTTPS, throughput (best round)", "nginx over HTTPS, same authority and cipher",
             f"{ratio:.2f} x", ">= 0.9", yes(ratio >= 0.9)),
            ("Download over HTTPS, server CPU seconds per GiB", f"nginx ({results['nginx']['cpu']:.2f} s)",
             f"{results['razorezi']['cpu']:.2f} s", "reported", "-"),
            (f"{THUMBNAILS} thumbnails, each on a new connection, first visit", "the same over HTTP",
             f"{cold['https'] / cold['http']:.2f} x", "<= 1.3", yes(cold["https"] / cold["http"] <= 1.3)),
            (f"{THUMBNAILS} thumbnails from the cache, each on a new connection, Python client", "the same over HTTP",
             f"{https / http:.2f} x", "<= 1.3", yes(https / http <= 1.3)),
            (f"{THUMBNAILS} thumbnails from the cache, each on a new connection, sessions resumed, Node client",
             f"the same over HTTP ({n_http_cpu:.2f} s server CPU)",
             f"{n_https / n_http:.2f} x ({n_https_cpu:.2f} s server CPU)", "<= 1.3", yes(n_https / n_http <= 1.3)),
            ("Upload 1 GiB the page's tus way (64 MiB PATCHes), server CPU seconds per GiB",
             f"the same over HTTP ({u_http_cpu:.2f} s)", f"{u_https_cpu:.2f} s (HTTP/HTTPS {u_http_cpu / u_https_cpu:.2f})",
             ">= 0.9", yes(u_http_cpu / u_https_cpu >= 0.9)),
            (f"RSS with {len(held):,} idle TLS connections held", "-", f"{rss / 1024:.0f} MiB", "< 256 MiB",
             yes(rss / 1024 < 256 and served)),
        ])
    finally:
        for server in servers:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
