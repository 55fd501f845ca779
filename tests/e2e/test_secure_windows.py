"""Secure mode as a first start meets it, from the outside: the authority's
certificate over plain HTTP, the share over HTTPS to a client that trusts
that authority alone, and the authority kept where only the user reads it.
Runs against razorezi.exe under wine too (scripts/windows/test-blackbox),
where the configuration folder is %APPDATA%\\Razorezi (wine-razorezi links
it to $APPDATA/Razorezi) and the key is sealed with DPAPI."""
import http.client
import json
import ssl
import stat

import pytest

from conftest import UNDER_WINE, Razorezi, require_loopback

# One request, the handshake included: wine's first TLS handshake of a
# process also loads its crypto libraries.
REQUEST_SECONDS = 60


def https_get(server, target, context):
    require_loopback(f"https://{server.host}")
    connection = http.client.HTTPSConnection(server.host, server.port, context=context,
                                             timeout=REQUEST_SECONDS)
    try:
        connection.request("GET", target)
        reply = connection.getresponse()
        return reply.status, reply.read()
    finally:
        connection.close()


def open_to_the_owner_alone(path):
    """Whether nobody but the owner may read or write `path`. On POSIX
    systems: no group or other bits. Under wine the ACL a Windows program
    sees is made from the POSIX mode: the owner's bits give the owner's
    entry, the other bits Everyone's, the group bits no entry at all (wine
    sets them beside the owner's), so there the other bits must be clear."""
    mode = stat.S_IMODE(path.stat().st_mode)
    return mode & (0o007 if UNDER_WINE else 0o077) == 0


@pytest.fixture
def config(tmp_path):
    folder = tmp_path / "config"
    folder.mkdir()
    return folder


@pytest.fixture
def secure_server(share, config):
    server = Razorezi(share, env={"RAZOREZI_SECURE": "1", "XDG_CONFIG_HOME": str(config),
                                  "APPDATA": str(config)})
    if not server.url.startswith("https://"):
        server.stop()
        pytest.skip(f"this build serves no secure mode (it runs at {server.url})")
    yield server
    server.stop()


def test_a_first_secure_start_serves_https_to_devices_trusting_its_own_authority(secure_server, config):
    server = secure_server
    authority = server.get("/trust/ca.crt")
    assert authority.status == 200, authority.status_line
    assert authority.header("Content-Type") == "application/x-x509-ca-cert"
    pem = ssl.DER_cert_to_PEM_cert(authority.body)  # DER, or this raises

    # The address is checked against the certificate too (127.0.0.1 among its names).
    trusting = ssl.create_default_context(cadata=pem)
    status, body = https_get(server, "/api/meta", trusting)
    assert status == 200
    assert isinstance(json.loads(body), dict)
    with pytest.raises(ssl.SSLCertVerificationError):
        https_get(server, "/api/meta", ssl.create_default_context())

    # In clear, the same address only points to the secure one.
    moved = server.get("/api/meta")
    assert moved.status == 308, moved.status_line
    assert moved.header("Location") == f"https://{server.host}:{server.port}/api/meta"
    # Nothing of the record itself crosses in clear, only the refusal.
    assert set(json.loads(moved.body)) == {"error"}, moved.body[:80]

    # The authority is kept in the user's configuration folder, private.
    folder = next((config / name for name in ("razorezi", "Razorezi") if (config / name).is_dir()), None)
    assert folder is not None, sorted(p.name for p in config.iterdir())
    kept = [path for path in folder.rglob("*") if path.is_file()]
    assert kept, "nothing kept in the configuration folder"
    for path in [folder, *kept]:
        assert open_to_the_owner_alone(path), f"{path}: mode {oct(stat.S_IMODE(path.stat().st_mode))}"
    if UNDER_WINE:
        for path in kept:
            assert b"PRIVATE KEY" not in path.read_bytes(), f"{path} holds a key in clear, not sealed"
