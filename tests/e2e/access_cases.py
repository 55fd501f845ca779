"""Every route of the route table and every resumable-upload method as one
request each, with what it leaves on disk, for checking access modes."""
import json
import os
import struct
import urllib.parse
import zlib

from tus_client import VERSION, metadata
from upload_client import body_of, BOUNDARY

PIN = "2468"
TUS = "/api/tus/"
UNKNOWN_UPLOAD = TUS + "0" * 32


def tiny_png():
    """A 2x2 RGB picture, enough for a thumbnail."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + b"\xff\x00\x00" * 2 for _ in range(2))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def lay_out(share):
    """The files and folders the cases act on."""
    (share / "sub").mkdir()
    for name in ("a.txt", "del.txt", "bulk.txt", "ren.txt", "mv.txt"):
        (share / name).write_text(f"content of {name}")
    (share / "pic.png").write_bytes(tiny_png())


def as_json(fields):
    return json.dumps(fields).encode()


def upload_body():
    return body_of([("up.txt", "uploaded")])


# name, use, method, target, body, headers, the status when allowed, and what
# the disk shows when the route ran (changed) or did not (unchanged).
def exists(*parts):
    return lambda share: os.path.lexists(share.joinpath(*parts))


def missing(*parts):
    return lambda share: not os.path.lexists(share.joinpath(*parts))


def both(*checks):
    return lambda share: all(check(share) for check in checks)


def staging_holds_an_upload(share):
    staging = share / ".razorezi-incoming"
    return staging.is_dir() and len(os.listdir(staging)) > 0


CASES = [
    ("page", "shell", "GET", "/", b"", {}, 200, None),
    ("page by name", "shell", "GET", "/index.html", b"", {}, 200, None),
    ("manifest", "shell", "GET", "/manifest.json", b"", {}, 200, None),
    ("service worker", "shell", "GET", "/sw.js", b"", {}, 200, None),
    ("favicon", "shell", "GET", "/favicon.ico", b"", {}, 200, None),
    ("logo", "shell", "GET", "/logo.png", b"", {}, 200, None),
    ("metadata", "about", "GET", "/api/meta", b"", {}, 200, None),
    ("QR code", "about", "GET", "/qr", b"", {}, 200, None),
    ("OPTIONS", "about", "OPTIONS", "/", b"", {}, 200, None),
    ("listing", "read", "GET", "/api/files", b"", {}, 200, None),
    ("download", "read", "GET", "/dl/a.txt", b"", {}, 200, None),
    ("thumbnail", "read", "GET", "/thumb/pic.png", b"", {}, 200, None),
    ("ZIP by GET", "read", "GET", "/dl-bulk?" + urllib.parse.urlencode({"paths": "a.txt"}), b"", {}, 200, None),
    ("ZIP by POST", "read", "POST", "/dl-bulk", as_json({"paths": ["a.txt"]}), {"Content-Type": "application/json"},
     200, None),
    ("upload", "upload", "POST", "/upload", upload_body(),
     {"Content-Type": f"multipart/form-data; boundary={BOUNDARY}"}, 200,
     (lambda share: any(name.endswith("up.txt") for name in os.listdir(share)),
      lambda share: not any(name.endswith("up.txt") for name in os.listdir(share)))),
    ("tus creation with upload", "upload", "POST", TUS, b"abc",
     dict(VERSION, **{"Upload-Length": "3", "Upload-Metadata": metadata(filename="tus.txt"),
                      "Content-Type": "application/offset+octet-stream"}), 201,
     (lambda share: any(name.endswith("tus.txt") for name in os.listdir(share)),
      lambda share: not any(name.endswith("tus.txt") for name in os.listdir(share)))),
    ("tus creation at the collection", "upload", "POST", TUS.rstrip("/"), b"",
     dict(VERSION, **{"Upload-Length": "5", "Upload-Metadata": metadata(filename="later.txt")}), 201,
     (staging_holds_an_upload, lambda share: not staging_holds_an_upload(share))),
    ("tus PATCH", "upload", "PATCH", UNKNOWN_UPLOAD, b"x",
     dict(VERSION, **{"Upload-Offset": "0", "Content-Type": "application/offset+octet-stream"}), 404, None),
    ("tus HEAD", "about", "HEAD", UNKNOWN_UPLOAD, b"", VERSION, 404, None),
    ("tus DELETE", "upload", "DELETE", UNKNOWN_UPLOAD, b"", VERSION, 404, None),
    ("tus OPTIONS", "about", "OPTIONS", TUS, b"", VERSION, 204, None),
    ("delete", "manage", "POST", "/delete", as_json({"filename": "del.txt", "pin": PIN}), {}, 200,
     (missing("del.txt"), exists("del.txt"))),
    ("bulk delete", "manage", "POST", "/api/bulk-delete", as_json({"paths": ["bulk.txt"], "pin": PIN}), {}, 200,
     (missing("bulk.txt"), exists("bulk.txt"))),
    ("new folder", "manage", "POST", "/api/mkdir", as_json({"path": "sub/made", "pin": PIN}), {}, 200,
     (exists("sub", "made"), missing("sub", "made"))),
    ("rename", "manage", "POST", "/api/rename", as_json({"path": "ren.txt", "name": "renamed.txt", "pin": PIN}), {},
     200, (both(missing("ren.txt"), exists("renamed.txt")), both(exists("ren.txt"), missing("renamed.txt")))),
    ("move", "manage", "POST", "/api/move", as_json({"paths": ["mv.txt"], "to": "sub", "pin": PIN}), {}, 200,
     (both(missing("mv.txt"), exists("sub", "mv.txt")), both(exists("mv.txt"), missing("sub", "mv.txt")))),
    ("session", "session", "POST", "/api/session", as_json({"pin": PIN}), {}, 200, None),
    ("text board", "read", "GET", "/api/text", b"", {}, 200, None),
    ("text posted", "upload", "POST", "/api/text", as_json({"text": "a note"}), {}, 201, None),
    ("text removed", "manage", "DELETE", "/api/text/999999", as_json({"pin": PIN}), {}, 404, None),
    ("text board cleared", "manage", "POST", "/api/text/clear", as_json({"pin": PIN}), {}, 200, None),
]

# What each mode makes of each use: "allowed", "session" (401 without one) or "refused" (403).
POLICY = {
    "full": {"shell": "allowed", "session": "refused", "about": "allowed", "read": "allowed",
             "upload": "allowed", "manage": "allowed"},
    "view": {"shell": "allowed", "session": "refused", "about": "allowed", "read": "allowed",
             "upload": "refused", "manage": "refused"},
    "dropbox": {"shell": "allowed", "session": "refused", "about": "allowed", "read": "refused",
                "upload": "allowed", "manage": "refused"},
    "pin": {"shell": "allowed", "session": "allowed", "about": "session", "read": "session",
            "upload": "session", "manage": "session"},
}
