"""Black-box harness: runs the real razorezi binary in console mode.

Every test process runs inside a loopback-only network namespace (see
scripts/netns); the harness refuses to talk to a server whose URL is not on
127.0.0.0/8.
"""
import ipaddress
import os
import queue
import signal
import socket
import subprocess
import threading
import time
import urllib.parse

import pytest

RUNNING_PREFIX = "  \u2705 Razorezi running \u2192 "
BIN = os.environ.get("RAZOREZI_BIN", "")

# The suite against razorezi.exe under wine (scripts/windows/test-blackbox).
UNDER_WINE = os.environ.get("RAZOREZI_EXPECT_WINDOWS") == "1"
# How long a start may take before the harness gives up: the program starts
# in well under a second, wine's loader in about one on an idle machine but
# far longer beside a sanitized build and the fuzzers.
STARTUP_SECONDS = 30
STARTUP_SECONDS_UNDER_WINE = 120
# Wine shows a POSIX symbolic link to Windows programs as what it names,
# never as a link; the program cannot tell such a link from its target there
# and refuses to remove it rather than remove the target. On Windows a link
# is a reparse point and is removed itself.
wine_shows_no_links = pytest.mark.xfail(UNDER_WINE, strict=True,
                                        reason="wine shows POSIX links as what they name")


# Under wine the file send (TransmitFile) of a reply whose client left can
# stay pending for good, never failing as Windows' does: the file it sends
# (a temporary archive, or a shared file then deleted) stays open until the
# program ends. Whether it happens depends on timing, so not strict.
wine_keeps_sends_to_a_gone_client = pytest.mark.xfail(
    UNDER_WINE, reason="wine can leave the file send to a client that left pending")


def only_where_the_name_can_exist(name):
    """Marks a case whose file name Windows cannot hold (a control character
    or one of " * : < > ? |): it runs on POSIX systems only."""
    forbidden = any(ord(c) < 32 or c in '"*:<>?|' for c in name)
    return pytest.mark.skipif(UNDER_WINE and forbidden, reason="Windows holds no file of that name")


def as_program_path(path):
    """A POSIX path as the program is given it and shows it: under wine, as
    wine names it (its drive Z: is the POSIX root, scripts/windows/wine-razorezi)."""
    text = str(path)
    return "Z:" + text.replace("/", "\\") if UNDER_WINE and text.startswith("/") else text


def require_loopback(url):
    host = urllib.parse.urlsplit(url).hostname or ""
    if not ipaddress.ip_address(host).is_loopback:
        raise SystemExit(f"refusing to test against non-loopback address {url}")


class Reply:
    def __init__(self, raw):
        head, _, self.body = raw.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        self.status_line = lines[0]
        parts = self.status_line.split(" ", 2)
        self.status = int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else 0
        self.reason = parts[2] if len(parts) > 2 else ""
        self.headers = [tuple(line.split(": ", 1)) for line in lines[1:] if line]

    def header(self, name):
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None

    def header_names(self):
        return [key for key, _ in self.headers]


class Razorezi:
    """One running razorezi process sharing `share`."""

    def __init__(self, share, pin="", env=None, cwd=None, nofile=None):
        assert BIN, "RAZOREZI_BIN is not set"
        full_env = dict(os.environ, RAZOREZI_NO_BROWSER="1")
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            full_env.pop(key, None)
        full_env.update(env or {})
        def limit_descriptors():
            if nofile is not None:
                import resource
                resource.setrlimit(resource.RLIMIT_NOFILE, (nofile, nofile))

        self.proc = subprocess.Popen(
            [BIN], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            env=full_env, cwd=cwd, preexec_fn=limit_descriptors if nofile is not None else None)
        self.lines = queue.Queue()
        self.stdout_lines = []
        self.stderr_lines = []
        threading.Thread(target=self._pump, args=(self.proc.stdout, self.stdout_lines), daemon=True).start()
        threading.Thread(target=self._pump, args=(self.proc.stderr, self.stderr_lines), daemon=True).start()
        self.proc.stdin.write(f"{share}\n{pin}\n".encode())
        self.proc.stdin.flush()
        self.url = self._wait_for_url()
        require_loopback(self.url)
        parsed = urllib.parse.urlsplit(self.url)
        self.host, self.port = parsed.hostname, parsed.port

    @property
    def pid(self):
        return self.proc.pid

    def _pump(self, stream, sink):
        for raw in iter(stream.readline, b""):
            line = raw.decode("utf-8", "replace").rstrip("\n")
            if UNDER_WINE:
                line = line.rstrip("\r")  # Windows ends console lines with CR LF
            sink.append(line)
            if sink is self.stdout_lines:
                self.lines.put(line)

    def _wait_for_url(self, timeout=None):
        timeout = timeout or (STARTUP_SECONDS_UNDER_WINE if UNDER_WINE else STARTUP_SECONDS)
        started = time.time()
        deadline = started + timeout
        while time.time() < deadline:
            try:
                line = self.lines.get(timeout=0.2)
            except queue.Empty:
                if self.proc.poll() is not None:
                    break
                continue
            # Prompts end without a line break, so the running line may follow one.
            if RUNNING_PREFIX in line:
                return line.split(RUNNING_PREFIX, 1)[1]
        exited = self.proc.poll()
        self.stop()
        raise AssertionError(f"server did not start ({'exit code %s' % exited if exited is not None else 'still running'}"
                             f" after {time.time() - started:.1f} s): {self.stdout_lines} {self.stderr_lines}")

    def wait_for_line(self, text, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if any(text in line for line in self.stdout_lines):
                return True
            time.sleep(0.02)
        return False

    def meta(self):
        import json
        return json.loads(self.get("/api/meta").body)

    def raw(self, data, timeout=30, source=None):
        """Sends raw request bytes; returns the whole reply (the server closes).
        `source`: the loopback address to send from (127.0.0.2, ...)."""
        if source is not None:
            require_loopback(f"http://{source}")
        bind = (source, 0) if source is not None else None
        with socket.create_connection((self.host, self.port), timeout=timeout, source_address=bind) as sock:
            sock.sendall(data)
            chunks = []
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                chunks.append(chunk)
        return Reply(b"".join(chunks))

    def request(self, method, target, body=b"", headers=None, source=None):
        lines = [f"{method} {target} HTTP/1.1", f"Host: {self.host}:{self.port}"]
        for key, value in (headers or {}).items():
            lines.append(f"{key}: {value}")
        if body or method == "POST":
            lines.append(f"Content-Length: {len(body)}")
        head = ("\r\n".join(lines) + "\r\n\r\n").encode("utf-8")
        return self.raw(head + body, source=source)

    def get(self, target, headers=None, source=None):
        return self.request("GET", target, headers=headers, source=source)

    def post(self, target, body=b"", headers=None, source=None):
        return self.request("POST", target, body=body, headers=headers, source=source)

    def stop(self, timeout=10):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGINT)
            try:
                self.proc.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        return self.proc.returncode


@pytest.fixture
def share(tmp_path):
    folder = tmp_path / "share"
    folder.mkdir()
    return folder


@pytest.fixture
def server_temp(tmp_path):
    """A private temporary folder for a server (its TMPDIR), so leftovers can be counted."""
    folder = tmp_path / "server-tmp"
    folder.mkdir()
    return folder


@pytest.fixture
def server(share):
    instance = Razorezi(share)
    yield instance
    instance.stop()
