"""Helpers of the secure-mode cases: a server in secure mode with its own
configuration folder, and requests over TLS that trust its authority."""
import hashlib
import socket
import ssl
import subprocess

from conftest import Razorezi, Reply

# A handshake not finished in this long is closed in these cases (the
# program's deadline for a request head, the handshake included).
HEAD_DEADLINE_SECONDS = 2


class SecureServer(Razorezi):
    """A razorezi in secure mode whose configuration folder is `config_home`."""

    def __init__(self, share, config_home, env=None, **kwargs):
        # APPDATA: under wine the authority goes to %APPDATA%\\Razorezi, which
        # the wrapper links here, never into the wine prefix.
        full_env = {"RAZOREZI_SECURE": "1", "XDG_CONFIG_HOME": str(config_home), "APPDATA": str(config_home),
                    "RAZOREZI_HEAD_DEADLINE_SECONDS": str(HEAD_DEADLINE_SECONDS)}
        full_env.update(env or {})
        self.config_home = config_home
        super().__init__(share, env=full_env, **kwargs)
        assert self.url.startswith("https://"), self.url
        self.authority_der = self.get("/trust/ca.crt").body
        self.ca_file = config_home / "authority-under-test.pem"
        self.ca_file.write_text(ssl.DER_cert_to_PEM_cert(self.authority_der))

    @property
    def folder(self):
        return self.config_home / "razorezi"

    def fingerprint(self):
        digest = hashlib.sha256(self.authority_der).hexdigest().upper()
        return ":".join(digest[i:i + 2] for i in range(0, len(digest), 2))

    def context(self, **versions):
        context = ssl.create_default_context(cafile=str(self.ca_file))
        for key, value in versions.items():
            setattr(context, key, value)
        return context

    def tls_raw(self, data, context=None, source=None, session=None, timeout=30):
        """Sends `data` over TLS; gives the whole reply and the TLS socket's
        facts (session, whether it was resumed, the peer's certificate)."""
        bind = (source, 0) if source is not None else None
        context = context or self.context()
        with socket.create_connection((self.host, self.port), timeout=timeout, source_address=bind) as sock:
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)  # as browsers do
            with context.wrap_socket(sock, server_hostname=self.host, session=session) as tls:
                tls.sendall(data)
                chunks = []
                while True:
                    try:
                        chunk = tls.recv(65536)
                    except ssl.SSLZeroReturnError:
                        break
                    if not chunk:
                        break
                    chunks.append(chunk)
                facts = {"session": tls.session, "reused": tls.session_reused,
                         "certificate": tls.getpeercert(binary_form=True), "version": tls.version()}
        return Reply(b"".join(chunks)), facts

    def tls_request(self, method, target, body=b"", headers=None, **kwargs):
        lines = [f"{method} {target} HTTP/1.1", f"Host: {self.host}:{self.port}"]
        for key, value in (headers or {}).items():
            lines.append(f"{key}: {value}")
        if body or method == "POST":
            lines.append(f"Content-Length: {len(body)}")
        head = ("\r\n".join(lines) + "\r\n\r\n").encode("utf-8")
        return self.tls_raw(head + body, **kwargs)[0]


def openssl(*args, input_bytes=None):
    """Runs the openssl command line; gives its exit code and its output."""
    done = subprocess.run(["openssl", *args], input=input_bytes, capture_output=True, timeout=60)
    return done.returncode, (done.stdout + done.stderr).decode("utf-8", "replace")


def server_certificate_pem(server):
    _, facts = server.tls_raw(b"GET /trust HTTP/1.1\r\nHost: localhost\r\n\r\n")
    return ssl.DER_cert_to_PEM_cert(facts["certificate"])


def certificate_text(pem):
    code, text = openssl("x509", "-noout", "-text", input_bytes=pem.encode())
    assert code == 0, text
    return text


def sign_with_authority(server, tmp_path, name, subject_alt_names):
    """A certificate for `subject_alt_names` ("DNS:example.com", ...) that
    the server's own authority signs, with its key from the configuration
    folder; gives its path."""
    key = tmp_path / f"{name}.key"
    request = tmp_path / f"{name}.csr"
    certificate = tmp_path / f"{name}.pem"
    extensions = tmp_path / f"{name}.ext"
    extensions.write_text(f"subjectAltName={','.join(subject_alt_names)}\nextendedKeyUsage=serverAuth\n")
    for args in (("ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", str(key)),
                 ("req", "-new", "-key", str(key), "-subj", f"/CN={name}", "-out", str(request)),
                 ("x509", "-req", "-in", str(request), "-CA", str(server.folder / "ca.crt"),
                  "-CAkey", str(server.folder / "ca-key.pem"), "-CAcreateserial", "-days", "30",
                  "-extfile", str(extensions), "-out", str(certificate))):
        code, text = openssl(*args)
        assert code == 0, text
    return certificate


def verify(ca_file, certificate_file):
    return openssl("verify", "-CAfile", str(ca_file), str(certificate_file))


def files_under(folder):
    return sorted(str(path.relative_to(folder)) for path in folder.rglob("*"))

