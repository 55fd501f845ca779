"""Chromium against secure mode at an address that is not loopback (a veth
pair made inside this test's own network namespace; nothing leaves it):
with the computer's authority in the browser's trust store the page is a
secure context over https; without it the browser stops at a certificate
error and never falls back to http."""
import json
import os
import shutil
import socket
import subprocess
import time
import urllib.request

import pytest

from secure_client import SecureServer

# Inside this test's namespace only (scripts/netns gives each test file its own).
VETH_ADDRESS = "10.231.0.1"
CHROMIUM = "/usr/bin/chromium"

pytestmark = pytest.mark.skipif(not (os.path.exists(CHROMIUM) and shutil.which("certutil")),
                                reason="needs chromium and certutil (libnss3-tools)")


def in_own_namespace():
    return os.environ.get("RAZOREZI_IN_NETNS") == "1"


@pytest.fixture
def veth():
    assert in_own_namespace(), "run inside scripts/netns"
    subprocess.run(["ip", "link", "add", "rzv0", "type", "veth", "peer", "name", "rzv1"], check=True)
    subprocess.run(["ip", "addr", "add", f"{VETH_ADDRESS}/24", "dev", "rzv0"], check=True)
    for name in ("rzv0", "rzv1"):
        subprocess.run(["ip", "link", "set", name, "up"], check=True)
    yield VETH_ADDRESS
    subprocess.run(["ip", "link", "del", "rzv0"], check=False)


class DevTools:
    """Chromium driven over its DevTools protocol on loopback."""

    def __init__(self, home, port):
        self.proc = subprocess.Popen(
            [CHROMIUM, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-quic",
             f"--user-data-dir={home}/profile", "--remote-debugging-address=127.0.0.1",
             f"--remote-debugging-port={port}", "about:blank"],
            env=dict(os.environ, HOME=str(home)), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 30
        while True:
            try:
                with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=2) as reply:
                    pages = [target for target in json.load(reply) if target["type"] == "page"]
                if pages:
                    self.url = pages[0]["webSocketDebuggerUrl"]
                    break
            except OSError:
                pass
            if time.time() > deadline:
                raise AssertionError("chromium's DevTools did not come up")
            time.sleep(0.2)
        self.next_id = 0

    def call(self, link, method, **params):
        import asyncio
        self.next_id += 1
        ask = self.next_id

        async def exchange():
            await link.send(json.dumps({"id": ask, "method": method, "params": params}))
            while True:
                message = json.loads(await asyncio.wait_for(link.recv(), timeout=30))
                if message.get("id") == ask:
                    return message

        return asyncio.get_event_loop().run_until_complete(exchange())

    def visit(self, url, expression):
        """Opens `url`; gives Page.navigate's answer and, once loaded, the value of `expression`."""
        import asyncio
        import websockets
        loop = asyncio.new_event_loop()
        asyncio.set_event_loop(loop)
        try:
            link = loop.run_until_complete(websockets.connect(self.url, max_size=None))
            navigated = self.call(link, "Page.navigate", url=url)["result"]
            time.sleep(1.5)
            value = self.call(link, "Runtime.evaluate", expression=expression, returnByValue=True)
            loop.run_until_complete(link.close())
            return navigated, value["result"]["result"].get("value")
        finally:
            loop.close()

    def evaluate(self, link, expression, wait=30):
        """The value of `expression` (a promise is awaited) once it is truthy, within `wait` seconds."""
        deadline = time.time() + wait
        while True:
            answer = self.call(link, "Runtime.evaluate", expression=expression, returnByValue=True,
                               awaitPromise=True, userGesture=True)
            value = answer.get("result", {}).get("result", {}).get("value")
            if value or time.time() > deadline:
                return value
            time.sleep(0.3)

    def session(self, steps):
        """Runs `steps(link)` over one DevTools connection and gives its result."""
        import asyncio
        import websockets
        loop = asyncio.new_event_loop()
        asyncio.set_event_loop(loop)
        try:
            link = loop.run_until_complete(websockets.connect(self.url, max_size=None))
            try:
                return steps(link)
            finally:
                loop.run_until_complete(link.close())
        finally:
            loop.close()

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def free_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


@pytest.fixture
def secure(share, tmp_path):
    (share / "hello.txt").write_bytes(b"hello")
    config = tmp_path / "config"
    config.mkdir()
    server = SecureServer(share, config)
    yield server
    server.stop()


@pytest.fixture
def secure_at_veth(secure, veth):
    # Started on loopback (the harness's check), the share is then reached
    # at the new interface: the certificate follows it within a few seconds.
    server = secure
    deadline = time.time() + 20
    while time.time() < deadline and not server.wait_for_line(veth, timeout=0.5):
        pass
    assert server.wait_for_line(veth, timeout=1), server.stdout_lines
    yield server, f"https://{veth}:{server.port}/"


def trust_store(home, ca_file):
    database = home / ".pki" / "nssdb"
    database.mkdir(parents=True)
    subprocess.run(["certutil", "-N", "-d", f"sql:{database}", "--empty-password"], check=True)
    subprocess.run(["certutil", "-A", "-d", f"sql:{database}", "-n", "razorezi-test", "-t", "C,,",
                    "-i", str(ca_file)], check=True)


def test_with_the_authority_trusted_the_page_is_a_secure_context(secure_at_veth, tmp_path):
    server, url = secure_at_veth
    home = tmp_path / "home"
    trust_store(home, server.ca_file)
    browser = DevTools(home, free_port())
    try:
        navigated, facts = browser.visit(url, "JSON.stringify([isSecureContext, location.href, document.title])")
        assert "errorText" not in navigated, navigated
        secure, href, title = json.loads(facts)
        assert secure is True
        assert href == url and title == "Razorezi"
    finally:
        browser.stop()


def test_over_https_the_worker_controls_the_page_and_copy_link_reaches_the_clipboard(secure_at_veth, tmp_path):
    server, url = secure_at_veth
    home = tmp_path / "home"
    trust_store(home, server.ca_file)
    browser = DevTools(home, free_port())
    origin = url.rstrip("/")

    def steps(link):
        navigated = browser.call(link, "Page.navigate", url=url)["result"]
        assert "errorText" not in navigated, navigated
        assert browser.evaluate(link, "navigator.serviceWorker.ready.then(() => true)") is True
        browser.call(link, "Page.reload")
        controlled = browser.evaluate(
            link, "document.readyState === 'complete' && navigator.serviceWorker.controller !== null")
        granted = browser.call(link, "Browser.grantPermissions", origin=origin,
                               permissions=["clipboardReadWrite", "clipboardSanitizedWrite"])
        assert "error" not in granted, granted
        browser.call(link, "Emulation.setFocusEmulationEnabled", enabled=True)
        browser.call(link, "Runtime.evaluate", expression="document.getElementById('copy-url-btn').click()",
                     userGesture=True)
        copied = browser.evaluate(link, "navigator.clipboard.readText().catch(() => '')")
        # The address the page announces, as it shows it beside the QR code.
        announced = browser.evaluate(link, "document.getElementById('share-url-text').textContent")
        return controlled, copied, announced

    try:
        controlled, copied, announced = browser.session(steps)
        assert controlled is True
        # The share's link as the server announces it: https, on the share's port
        # (the address it had at start, since the veth came up after).
        assert copied == announced and copied.startswith("https://"), (copied, announced)
        assert copied.rstrip("/").endswith(f":{server.port}"), copied
    finally:
        browser.stop()


# Counts the screen wake locks the page takes and lets go of.
COUNT_WAKE_LOCKS = """
window.wakeLog = { acquired: 0, released: 0 };
if (navigator.wakeLock) {
  const request = navigator.wakeLock.request.bind(navigator.wakeLock);
  navigator.wakeLock.request = async type => {
    const lock = await request(type);
    window.wakeLog.acquired += 1;
    lock.addEventListener('release', () => { window.wakeLog.released += 1; });
    return lock;
  };
}
"""


def test_over_https_the_screen_stays_awake_while_a_file_uploads(secure_at_veth, share, tmp_path):
    server, url = secure_at_veth
    home = tmp_path / "home"
    trust_store(home, server.ca_file)
    picked = tmp_path / "picked.bin"
    picked.write_bytes(os.urandom(3 * 1024 * 1024))
    browser = DevTools(home, free_port())

    def steps(link):
        browser.call(link, "Page.enable")
        browser.call(link, "Page.addScriptToEvaluateOnNewDocument", source=COUNT_WAKE_LOCKS)
        browser.call(link, "Emulation.setFocusEmulationEnabled", enabled=True)
        browser.call(link, "Browser.grantPermissions", origin=url.rstrip("/"), permissions=["wakeLockScreen"])
        navigated = browser.call(link, "Page.navigate", url=url)["result"]
        assert "errorText" not in navigated, navigated
        assert browser.evaluate(link, "document.readyState === 'complete' && !!window.wakeLog") is True
        root = browser.call(link, "DOM.getDocument")["result"]["root"]["nodeId"]
        node = browser.call(link, "DOM.querySelector", nodeId=root, selector="#file-input")["result"]["nodeId"]
        chosen = browser.call(link, "DOM.setFileInputFiles", nodeId=node, files=[str(picked)])
        assert "error" not in chosen, chosen
        return browser.evaluate(link, "wakeLog.released >= 1 && JSON.stringify(wakeLog)", wait=60)

    try:
        log = browser.session(steps)
        assert log, "the page took no screen wake lock, or never let go of it"
        counts = json.loads(log)
        assert counts["acquired"] >= 1 and counts["released"] == counts["acquired"], counts
        # Uploads are stored under a time-stamped name ending in the picked one.
        def stored():
            return [p for p in share.glob("*" + picked.name) if p.stat().st_size == picked.stat().st_size]
        deadline = time.time() + 30
        while time.time() < deadline and not stored():
            time.sleep(0.2)
        assert stored(), sorted(p.name for p in share.rglob("*"))
        assert stored()[0].read_bytes() == picked.read_bytes()
    finally:
        browser.stop()


def test_without_the_authority_the_browser_stops_at_a_certificate_error(secure_at_veth, tmp_path):
    server, url = secure_at_veth
    home = tmp_path / "home"
    home.mkdir()
    browser = DevTools(home, free_port())
    try:
        navigated, href = browser.visit(url, "location.href")
        assert "ERR_CERT_AUTHORITY_INVALID" in navigated.get("errorText", ""), navigated
        assert not str(href).startswith("http://"), href
    finally:
        browser.stop()
