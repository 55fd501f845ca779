"""Every address of the computer: listed, ranked, chosen, and shown as the
page's, the metadata record's and the QR code's address.

The interfaces are made in this test's own network namespace (scripts/netns):
ifb devices (dummy where the kernel has it) with private addresses, a veth
pair, one interface down. Nothing is ever sent to them: every request goes
to 127.0.0.1, and the harness refuses any other address before it sends.
"""
import ipaddress
import os
import queue
import subprocess
import threading
import urllib.parse

import pytest

from conftest import BIN, RUNNING_PREFIX, UNDER_WINE, Razorezi, require_loopback

pytestmark = pytest.mark.skipif(UNDER_WINE, reason="Linux interfaces made in the namespace")

# Name, kind, addresses; the last interface stays down.
INTERFACES = [
    ("lan0", "plain", ["192.168.77.5/24", "169.254.7.7/16", "fd77::5/64"]),
    ("lan1", "plain", ["10.77.0.5/24"]),
    ("docker0", "plain", ["172.17.0.1/16"]),
    ("lan2", "down", ["192.168.99.5/24"]),
]
VETH = ("veth0", "veth1", "10.78.0.1/24")

# Best first: adapters without hardware (lan0, lan1: IPv4, then IPv6), then
# the container bridge and the veth; loopback, link-local (169.254.7.7 and
# every fe80::) and the interface that is down left out.
RANKED = [("192.168.77.5", "lan0"), ("10.77.0.5", "lan1"), ("fd77::5", "lan0"),
          ("172.17.0.1", "docker0"), ("10.78.0.1", "veth0")]
VIRTUAL = {"docker0", "veth0"}

AVAHI_SOCKETS = ["/run/dbus/system_bus_socket", "/var/run/dbus/system_bus_socket", "/run/avahi-daemon/socket"]


def ip(*args):
    subprocess.run(["ip", *args], check=True, capture_output=True)


def private_namespace_or_stop():
    """Interfaces are made only in a namespace of this test's own, which holds
    nothing but loopback; and nothing runs where an Avahi daemon could be
    reached (it would announce on the real network)."""
    links = subprocess.run(["ip", "-o", "link", "show"], capture_output=True, text=True, check=True).stdout
    names = [line.split(":")[1].strip().split("@")[0] for line in links.splitlines()]
    if os.environ.get("RAZOREZI_IN_NETNS") != "1" or names != ["lo"]:
        raise SystemExit(f"refusing to add interfaces outside a private loopback-only namespace: {names}")
    reachable = [path for path in AVAHI_SOCKETS if os.path.exists(path)]
    if reachable:
        raise SystemExit(f"refusing to run where a multicast DNS daemon is reachable: {reachable}")


def add_plain(name):
    for kind in ("dummy", "ifb"):
        if subprocess.run(["ip", "link", "add", name, "type", kind], capture_output=True).returncode == 0:
            return
    pytest.skip("the kernel makes neither dummy nor ifb interfaces")


@pytest.fixture(scope="module")
def interfaces():
    private_namespace_or_stop()
    for name, state, addresses in INTERFACES:
        add_plain(name)
        for address in addresses:
            ip("addr", "add", address, "dev", name, "nodad") if ":" in address else ip("addr", "add", address, "dev", name)
        if state != "down":
            ip("link", "set", name, "up")
    ip("link", "add", VETH[0], "type", "veth", "peer", "name", VETH[1])
    ip("addr", "add", VETH[2], "dev", VETH[0])
    ip("link", "set", VETH[0], "up")
    ip("link", "set", VETH[1], "up")
    yield
    for name in [entry[0] for entry in INTERFACES] + [VETH[0]]:
        subprocess.run(["ip", "link", "del", name], capture_output=True)


@pytest.fixture
def default_route():
    """Sets the default route through an interface (detection's probe then
    finds its address; a connected datagram socket sends nothing)."""
    routed = []

    def through(name):
        ip("route", "replace", "default", "dev", name)
        routed.append(name)

    yield through
    if routed:
        subprocess.run(["ip", "route", "del", "default"], capture_output=True)


class ListedServer(Razorezi):
    """razorezi in console mode, with its own view of sysfs (a mount namespace
    of its own, the same network namespace). Its URL may name any of the
    computer's addresses: it is only read. Requests go to 127.0.0.1 on its
    port, checked before anything is sent."""

    def __init__(self, share, env=None):
        full_env = dict(os.environ, RAZOREZI_NO_BROWSER="1")
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "RAZOREZI_ADDRESS"):
            full_env.pop(key, None)
        full_env.update(env or {})
        command = ["unshare", "-m", "sh", "-c", 'mount -t sysfs sysfs /sys && exec "$0"', BIN]
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=full_env)
        self.lines, self.stdout_lines, self.stderr_lines = queue.Queue(), [], []
        threading.Thread(target=self._pump, args=(self.proc.stdout, self.stdout_lines), daemon=True).start()
        threading.Thread(target=self._pump, args=(self.proc.stderr, self.stderr_lines), daemon=True).start()
        self.proc.stdin.write(f"{share}\n\n".encode())
        self.proc.stdin.flush()
        self.url = self._wait_for_url()
        assert self.wait_for_line("Press Ctrl+C to stop."), self.stdout_lines
        self.host, self.port = "127.0.0.1", urllib.parse.urlsplit(self.url).port
        require_loopback(f"http://{self.host}:{self.port}")

    def lines_after_running(self):
        """The running line (without the prompts before it on its line) and
        every line up to "Press Ctrl+C"."""
        start = next(i for i, line in enumerate(self.stdout_lines) if RUNNING_PREFIX in line)
        end = next(i for i, line in enumerate(self.stdout_lines) if "Press Ctrl+C to stop." in line)
        lines = self.stdout_lines[start:end]
        return [RUNNING_PREFIX + lines[0].split(RUNNING_PREFIX, 1)[1], *lines[1:]]


def url_of(address, port):
    host = f"[{address}]" if ipaddress.ip_address(address).version == 6 else address
    return f"http://{host}:{port}"


def also_line(address, interface, port):
    note = ", virtual or VPN adapter" if interface in VIRTUAL else ""
    return f"  \U0001F517 Also at : {url_of(address, port)} ({interface}{note})"


def decoded_qr(server, tmp_path):
    reply = server.get("/qr")
    assert reply.status == 200
    path = tmp_path / "qr.png"
    path.write_bytes(reply.body)
    return subprocess.run(["zbarimg", "--quiet", "--raw", str(path)], capture_output=True, text=True).stdout.strip()


@pytest.fixture
def listed(interfaces, share):
    servers = []

    def start(**env):
        server = ListedServer(share, env=env)
        servers.append(server)
        return server

    yield start
    for server in servers:
        server.stop()


def test_every_address_is_listed_best_first_after_the_unchanged_running_lines(listed, share):
    server = listed()
    port = server.port
    best, best_interface = RANKED[0]
    assert server.url == url_of(best, port)
    assert server.lines_after_running() == [
        f"{RUNNING_PREFIX}{url_of(best, port)}",
        f"  \U0001F4C1 Sharing : {share}",
        *[also_line(address, interface, port) for address, interface in RANKED[1:]],
        "  \U0001F6E1\uFE0F Access  : full \u2014 Visitors browse, download and upload; deleting and moving need the PIN.",
    ]
    everything = "\n".join(server.stdout_lines)
    for left_out in ("169.254.7.7", "fe80:", "192.168.99.5", "127.0.0.1", "[::1]"):
        assert left_out not in everything
    # No multicast DNS daemon here: announcing was tried (the computer has
    # addresses), came to nothing, and said nothing; the share serves, and
    # stops cleanly (no leak left by the client library either).
    assert not any("Name    :" in line for line in server.stdout_lines)
    assert server.get("/api/meta").status == 200
    assert server.stop() == 0
    assert server.stderr_lines == []


@pytest.mark.parametrize("route, first", [
    ("lan1", "10.77.0.5"),      # detection agrees with the ranking's tier: kept
    ("docker0", "192.168.77.5"),  # the default route through a container bridge is not the LAN
])
def test_the_default_routes_address_leads_only_among_its_equals(listed, default_route, route, first):
    default_route(route)
    server = listed()
    assert server.url == url_of(first, server.port)
    assert server.get("/api/meta").status == 200


@pytest.mark.parametrize("choice, address", [("docker0", "172.17.0.1"), ("10.77.0.5", "10.77.0.5"),
                                             ("fd77::5", "fd77::5")])
def test_the_chosen_address_is_the_pages_the_records_and_the_qr_codes(listed, tmp_path, choice, address):
    server = listed(RAZOREZI_ADDRESS=choice)
    port = server.port
    chosen = url_of(address, port)
    assert server.url == chosen
    others = server.lines_after_running()[2:]
    assert others[0] == also_line(*RANKED[0], port)  # the best comes next
    assert also_line(address, dict(RANKED)[address], port) not in others

    page = server.get("/").body.decode()
    assert f"const LAN_URL = '{chosen}';" in page
    ws_host = f"[{address}]" if ":" in address else address
    record = server.meta()
    assert record["IP"] == address
    assert f"const WS_URL = 'ws://{ws_host}:{record['WS Port']}';" in page
    assert f'<meta property="og:url" content="{chosen}">' in page
    assert decoded_qr(server, tmp_path) == chosen
    # A phone that scanned the code names that address as its Host: served.
    # (Sent over loopback: nothing goes to the namespace's other interfaces.)
    scanned_host = chosen.removeprefix("http://")
    reply = server.raw(f"GET /api/files HTTP/1.1\r\nHost: {scanned_host}\r\nConnection: close\r\n\r\n".encode())
    assert reply.status == 200


def test_an_unknown_choice_falls_back_to_the_best(listed):
    server = listed(RAZOREZI_ADDRESS="wlan9")
    assert server.url == url_of(RANKED[0][0], server.port)
