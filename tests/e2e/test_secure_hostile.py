"""Secure mode against hostile TLS: garbage for a ClientHello, handshakes
stalled at each step, a flood of half-open handshakes from one address,
old protocol versions, suites without forward secrecy, renegotiation."""
import os
import resource
import socket
import ssl
import subprocess
import time
import warnings

import pytest

from secure_client import HEAD_DEADLINE_SECONDS, SecureServer

# A stalled handshake is closed once the head deadline has passed, found by
# the sweep (every half deadline); the rest is room for a loaded machine.
CLOSED_WITHIN = HEAD_DEADLINE_SECONDS + 6
GET_TRUST = b"GET /trust HTTP/1.1\r\nHost: localhost\r\n\r\n"


@pytest.fixture
def config_home(tmp_path):
    folder = tmp_path / "config"
    folder.mkdir()
    return folder


@pytest.fixture
def secure(share, config_home):
    (share / "a.txt").write_bytes(b"a")
    instance = SecureServer(share, config_home)
    yield instance
    instance.stop()


@pytest.fixture
def many_descriptors():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 8192)), hard))
    yield
    resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))


def client_hello(server):
    """The first flight of a real TLS client, as bytes, and the client
    object that made it (to read the server's answer with)."""
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    client = server.context().wrap_bio(incoming, outgoing, server_hostname=server.host)
    with pytest.raises(ssl.SSLWantReadError):
        client.do_handshake()
    return outgoing.read()


def seconds_until_closed(sock, limit):
    """Reads until the server closes; gives how long that took (or fails at `limit`)."""
    sock.settimeout(limit)
    started = time.monotonic()
    try:
        while sock.recv(65536):
            pass
    except ConnectionResetError:
        pass
    return time.monotonic() - started


def still_served(server, source=None):
    reply, _ = server.tls_raw(GET_TRUST, source=source, timeout=10)
    return reply.status == 200


@pytest.mark.parametrize("garbage", [
    b"\x16" + os.urandom(300),                   # a handshake record of noise
    b"\x16\x03\x01\x00\x05\x01\x00\x00\x01\x00",   # a ClientHello that says nothing
    b"\x16\x03\x03\xff\xff" + b"\x00" * 64,       # a record claiming 64 KiB
], ids=["noise", "empty-hello", "oversized-record"])
def test_garbage_for_a_client_hello_is_closed(secure, garbage):
    with socket.create_connection((secure.host, secure.port)) as sock:
        sock.sendall(garbage)
        assert seconds_until_closed(sock, CLOSED_WITHIN) < CLOSED_WITHIN
    assert still_served(secure)


def test_noise_in_clear_is_not_served(secure):
    reply = secure.raw(b"\x00\x01\x02garbage\r\n\r\n")
    assert reply.status in (0, 400)
    assert still_served(secure)


@pytest.mark.parametrize("step", ["nothing", "first-byte", "half-hello", "whole-hello"])
def test_a_handshake_stalled_at_each_step_is_closed(secure, step):
    hello = client_hello(secure)
    sent = {"nothing": b"", "first-byte": hello[:1], "half-hello": hello[:len(hello) // 2],
            "whole-hello": hello}[step]
    with socket.create_connection((secure.host, secure.port)) as sock:
        if sent:
            sock.sendall(sent)
        if step == "whole-hello":
            sock.settimeout(10)
            assert sock.recv(5)[:1] == b"\x16"  # the server answered, and now waits for the client
        assert seconds_until_closed(sock, CLOSED_WITHIN) < CLOSED_WITHIN
    assert still_served(secure)


def test_half_open_handshakes_from_one_address_shut_out_no_other(share, config_home, many_descriptors):
    # A table of 1024 descriptors: 1,000 half-open handshakes are more than
    # its connections may be, so some must be given up for the newcomer.
    server = SecureServer(share, config_home, env={"RAZOREZI_HEAD_DEADLINE_SECONDS": "60"}, nofile=1024)
    held = []
    try:
        hello = client_hello(server)
        for i in range(1000):
            sock = socket.create_connection((server.host, server.port), timeout=10, source_address=("127.0.0.2", 0))
            sock.sendall(hello[: 1 + i % (len(hello) - 1)])
            held.append(sock)
        started = time.monotonic()
        assert still_served(server, source="127.0.0.3")
        assert time.monotonic() - started < 2.0
    finally:
        for sock in held:
            sock.close()
        server.stop()


def old_protocol_context(server, version):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.load_verify_locations(str(server.ca_file))
    context.check_hostname = False
    context.set_ciphers("DEFAULT:@SECLEVEL=0")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        context.minimum_version = version
        context.maximum_version = version
    return context


@pytest.mark.parametrize("version", ["TLSv1", "TLSv1_1"])
def test_old_protocol_versions_are_refused_by_the_server(secure, version):
    with pytest.raises(ssl.SSLError, match="ALERT_PROTOCOL_VERSION"):
        secure.tls_raw(GET_TRUST, context=old_protocol_context(secure, getattr(ssl.TLSVersion, version)))


@pytest.mark.parametrize("version", ["TLSv1_2", "TLSv1_3"])
def test_current_protocol_versions_are_served(secure, version):
    reply, facts = secure.tls_raw(GET_TRUST, context=secure.context(
        minimum_version=getattr(ssl.TLSVersion, version), maximum_version=getattr(ssl.TLSVersion, version)))
    assert reply.status == 200 and facts["version"] == version.replace("_", ".")


def test_suites_without_ecdhe_are_refused(secure):
    context = secure.context(maximum_version=ssl.TLSVersion.TLSv1_2)
    context.set_ciphers("AES128-GCM-SHA256:AES256-GCM-SHA384:DHE-RSA-AES128-GCM-SHA256")
    with pytest.raises(ssl.SSLError, match="HANDSHAKE_FAILURE"):
        secure.tls_raw(GET_TRUST, context=context)


def test_renegotiation_is_refused(secure):
    # s_client renegotiates when it reads "R" on its input.
    script = "sleep 1; echo R; sleep 2"
    done = subprocess.run(
        f"({script}) | openssl s_client -tls1_2 -connect {secure.host}:{secure.port} -CAfile {secure.ca_file}",
        shell=True, capture_output=True, timeout=30)
    output = (done.stdout + done.stderr).decode("utf-8", "replace")
    assert "Verify return code: 0 (ok)" in output  # the first handshake went through
    assert "RENEGOTIATING" in output
    assert "no renegotiation" in output, output
    assert still_served(secure)
