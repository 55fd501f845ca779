"""Requests of the resumable-upload protocol (tus 1.0.0), one per connection."""
import base64
import re
import socket

TUS = "/api/tus/"
VERSION = {"Tus-Resumable": "1.0.0"}
STREAM = "application/offset+octet-stream"
ID_RE = re.compile(r"^/api/tus/([0-9a-f]{32})$")


def metadata(**pairs):
    """The Upload-Metadata value of `pairs` (values as text or bytes)."""
    items = []
    for key, value in pairs.items():
        raw = value.encode("utf-8") if isinstance(value, str) else value
        items.append(f"{key} {base64.b64encode(raw).decode()}")
    return ",".join(items)


def create(server, length, body=b"", headers=None, **meta):
    """POST to the creation URL; `meta` becomes Upload-Metadata."""
    sent = dict(VERSION, **{"Upload-Length": str(length)})
    if meta:
        sent["Upload-Metadata"] = metadata(**meta)
    if body:
        sent["Content-Type"] = STREAM
    sent.update(headers or {})
    return server.request("POST", TUS, body=body, headers=sent)


def upload_id(reply):
    """The id of a 201 reply's Location."""
    assert reply.status == 201, (reply.status, reply.body)
    match = ID_RE.match(reply.header("Location") or "")
    assert match, reply.header("Location")
    return match.group(1)


def new_upload(server, length, **meta):
    return upload_id(create(server, length, **meta))


def patch(server, upload, offset, body, headers=None):
    sent = dict(VERSION, **{"Upload-Offset": str(offset), "Content-Type": STREAM})
    sent.update(headers or {})
    return server.request("PATCH", TUS + upload, body=body, headers=sent)


def head(server, upload, headers=None):
    return server.request("HEAD", TUS + upload, headers=dict(VERSION, **(headers or {})))


def delete(server, upload, headers=None):
    return server.request("DELETE", TUS + upload, headers=dict(VERSION, **(headers or {})))


def offset_of(server, upload):
    reply = head(server, upload)
    assert reply.status == 200, reply.status
    return int(reply.header("Upload-Offset"))


def open_patch(server, upload, offset, declared, first_bytes):
    """A PATCH whose head declares `declared` body bytes, of which only
    `first_bytes` are sent: the connection stays open for the caller."""
    lines = [f"PATCH {TUS}{upload} HTTP/1.1", f"Host: {server.host}:{server.port}", "Tus-Resumable: 1.0.0",
             f"Upload-Offset: {offset}", f"Content-Type: {STREAM}", f"Content-Length: {declared}"]
    sock = socket.create_connection((server.host, server.port), timeout=30)
    sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode() + first_bytes)
    return sock
