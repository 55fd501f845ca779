"""Secure mode: the computer's certificate authority, the server's
certificate it signs, the way to trust it, and TLS serving the share."""
import datetime
import plistlib
import re
import ssl
import stat
import subprocess
import time

import pytest

from conftest import UNDER_WINE
from secure_client import (SecureServer, certificate_text, server_certificate_pem, sign_with_authority,
                           verify, files_under)


# These read the authority's files as this system keeps them: on Windows the
# key is sealed with DPAPI and the modes come from wine's ACL mapping, which
# test_secure_windows checks instead.
pytestmark = pytest.mark.skipif(UNDER_WINE, reason="reads the POSIX form of the authority's files")


@pytest.fixture
def config_home(tmp_path):
    folder = tmp_path / "config"
    folder.mkdir()
    return folder


@pytest.fixture
def secure(share, config_home):
    (share / "hello.txt").write_bytes(b"hello over tls")
    instance = SecureServer(share, config_home)
    yield instance
    instance.stop()


def test_authority_is_kept_owner_only_outside_the_share(secure, share, config_home):
    assert stat.S_IMODE(secure.folder.stat().st_mode) == 0o700
    for name in ("ca-key.pem", "ca.crt"):
        assert stat.S_IMODE((secure.folder / name).stat().st_mode) == 0o600, name
    assert files_under(share) == ["hello.txt"]
    assert "BEGIN PRIVATE KEY" in (secure.folder / "ca-key.pem").read_text()


def test_authority_is_a_name_constrained_p256_root(secure):
    text = certificate_text(ssl.DER_cert_to_PEM_cert(secure.authority_der))
    assert "CA:TRUE, pathlen:0" in text
    assert "Certificate Sign, CRL Sign" in text
    assert "prime256v1" in text or "P-256" in text
    constraints = text.split("X509v3 Name Constraints: critical", 1)[1]
    for permitted in ("IP:10.0.0.0/255.0.0.0", "IP:172.16.0.0/255.240.0.0", "IP:192.168.0.0/255.255.0.0",
                      "IP:100.64.0.0/255.192.0.0", "IP:169.254.0.0/255.255.0.0", "IP:127.0.0.0/255.0.0.0",
                      "DNS:.local", "DNS:localhost"):
        assert permitted in constraints, permitted


def test_server_certificate_verifies_and_names_the_server(secure, tmp_path):
    pem = server_certificate_pem(secure)
    path = tmp_path / "server.pem"
    path.write_text(pem)
    code, output = verify(secure.ca_file, path)
    assert code == 0 and ": OK" in output, output
    text = certificate_text(pem)
    assert "IP Address:127.0.0.1" in text and "DNS:localhost" in text
    assert "TLS Web Server Authentication" in text and "CA:FALSE" in text
    dates = subprocess.run(["openssl", "x509", "-noout", "-startdate", "-enddate"], input=pem.encode(),
                           capture_output=True, check=True).stdout.decode()
    found = dict(line.split("=", 1) for line in dates.split("\n") if "=" in line)
    parse = lambda value: datetime.datetime.strptime(value.strip(), "%b %d %H:%M:%S %Y GMT")
    assert (parse(found["notAfter"]) - parse(found["notBefore"])).days <= 825


@pytest.mark.parametrize("name,alt_names,accepted", [
    ("lan", ["IP:192.168.1.5", "DNS:laptop.local"], True),
    ("loopback", ["IP:127.0.0.1", "DNS:localhost"], True),
    ("public-name", ["DNS:example.com"], False),
    ("public-address", ["IP:8.8.8.8"], False),
    ("public-ipv6", ["IP:2001:db8::1"], False),
    ("mixed", ["DNS:laptop.local", "DNS:bank.example"], False),
])
def test_constraints_hold_for_whatever_the_key_signs(secure, tmp_path, name, alt_names, accepted):
    certificate = sign_with_authority(secure, tmp_path, name, alt_names)
    code, output = verify(secure.ca_file, certificate)
    assert (code == 0) == accepted, output
    if not accepted:
        assert "permitted subtree violation" in output, output


def test_authority_survives_a_restart_and_its_fingerprint_is_shown(share, config_home):
    first = SecureServer(share, config_home)
    try:
        fingerprint = first.fingerprint()
        assert first.wait_for_line(fingerprint)
        page = first.get("/trust")
        assert page.status == 200 and fingerprint in page.body.decode()
        assert f'href="https://{first.host}:{first.port}/"' in page.body.decode()
    finally:
        first.stop()
    second = SecureServer(share, config_home)
    try:
        assert second.fingerprint() == fingerprint
    finally:
        second.stop()


def test_a_damaged_authority_is_refused_not_replaced(share, config_home):
    folder = config_home / "razorezi"
    folder.mkdir(mode=0o700)
    (folder / "ca-key.pem").write_text("not a key")
    (folder / "ca.crt").write_text("not a certificate")
    from conftest import Razorezi
    with pytest.raises(AssertionError, match="damaged"):
        Razorezi(share, env={"RAZOREZI_SECURE": "1", "XDG_CONFIG_HOME": str(config_home)})
    assert (folder / "ca-key.pem").read_text() == "not a key"


def test_mobile_profile_holds_the_authority(secure):
    reply = secure.get("/trust/razorezi.mobileconfig")
    assert reply.status == 200
    assert reply.header("Content-Type") == "application/x-apple-aspen-config"
    profile = plistlib.loads(reply.body)
    assert profile["PayloadType"] == "Configuration"
    (payload,) = profile["PayloadContent"]
    assert payload["PayloadType"] == "com.apple.security.root"
    assert payload["PayloadContent"] == secure.authority_der
    assert payload["PayloadUUID"] != profile["PayloadUUID"]


def test_authority_certificate_is_served_as_der(secure):
    reply = secure.get("/trust/ca.crt")
    assert reply.header("Content-Type") == "application/x-x509-ca-cert"
    assert ssl.DER_cert_to_PEM_cert(reply.body).startswith("-----BEGIN CERTIFICATE-----")
    assert reply.body == secure.tls_request("GET", "/trust/ca.crt").body


def test_the_share_is_served_over_tls(secure):
    listing = secure.tls_request("GET", "/api/files")
    assert listing.status == 200 and b"hello.txt" in listing.body
    download = secure.tls_request("GET", "/dl/hello.txt")
    assert download.status == 200 and download.body == b"hello over tls"
    ranged = secure.tls_request("GET", "/dl/hello.txt", headers={"Range": "bytes=6-9"})
    assert ranged.status == 206 and ranged.body == b"over"


def test_a_large_file_crosses_tls_whole(secure, share):
    data = bytes(range(256)) * (5 * 4096 + 7)  # past several send steps, not a multiple of one
    (share / "big.bin").write_bytes(data)
    reply = secure.tls_request("GET", "/dl/big.bin")
    assert reply.status == 200 and reply.body == data


def test_the_page_s_own_changes_pass_over_tls_and_other_sites_are_refused(secure, share):
    origin = f"https://{secure.host}:{secure.port}"
    body = b'{"filename": "hello.txt", "pin": "1234"}'
    refused = secure.tls_request("POST", "/delete", body=body, headers={"Origin": f"http://{secure.host}:{secure.port}",
                                                                     "Content-Type": "application/json"})
    assert refused.status == 403 and (share / "hello.txt").exists()
    deleted = secure.tls_request("POST", "/delete", body=body, headers={"Origin": origin,
                                                                     "Content-Type": "application/json"})
    assert deleted.status == 200, deleted.body
    assert not (share / "hello.txt").exists()


def test_meta_and_console_give_the_https_address(secure):
    assert secure.url == f"https://{secure.host}:{secure.port}"
    assert secure.wait_for_line(f"http://{secure.host}:{secure.port}/trust")
    page = secure.tls_request("GET", "/")
    assert page.status == 200 and f"wss://{secure.host}:".encode() in page.body


@pytest.mark.parametrize("maximum", [ssl.TLSVersion.TLSv1_2, ssl.TLSVersion.TLSv1_3])
def test_a_new_connection_resumes_its_session(secure, maximum):
    context = secure.context(maximum_version=maximum)
    first, facts = secure.tls_raw(b"GET /trust HTTP/1.1\r\nHost: localhost\r\n\r\n", context=context)
    assert first.status == 200 and not facts["reused"]
    again, resumed = secure.tls_raw(b"GET /trust HTTP/1.1\r\nHost: localhost\r\n\r\n", context=context,
                                    session=facts["session"])
    assert again.status == 200 and resumed["reused"], resumed


def test_certificate_follows_an_address_added_while_running(secure, tmp_path):
    added = "10.77.0.9"
    before = certificate_text(server_certificate_pem(secure))
    assert f"IP Address:{added}" not in before
    subprocess.run(["ip", "addr", "add", f"{added}/32", "dev", "lo"], check=True)
    try:
        deadline = time.time() + 20
        while time.time() < deadline:
            after = certificate_text(server_certificate_pem(secure))
            if f"IP Address:{added}" in after:
                break
            time.sleep(0.5)
        assert f"IP Address:{added}" in after
        path = tmp_path / "renewed.pem"
        path.write_text(server_certificate_pem(secure))
        assert verify(secure.ca_file, path)[0] == 0
        assert secure.wait_for_line(added)
    finally:
        subprocess.run(["ip", "addr", "del", f"{added}/32", "dev", "lo"], check=False)


def test_a_public_address_never_enters_the_certificate(secure):
    public, private = "203.0.113.7", "10.77.0.10"
    for address in (public, private):
        subprocess.run(["ip", "addr", "add", f"{address}/32", "dev", "lo"], check=True)
    try:
        deadline = time.time() + 20
        text = ""
        while time.time() < deadline and f"IP Address:{private}" not in text:
            time.sleep(0.5)
            text = certificate_text(server_certificate_pem(secure))
        assert f"IP Address:{private}" in text  # the certificate was made again after both came
        assert public not in text
    finally:
        for address in (public, private):
            subprocess.run(["ip", "addr", "del", f"{address}/32", "dev", "lo"], check=False)
