"""Builds multipart upload bodies the way browsers send them."""
import json
import os
import re
import time

BOUNDARY = "----RazoreziTestBoundary7MA4YWxkTrZu0gW"
STAMP_RE = re.compile(r"^\d{8}_\d{6}_")


def file_part(name, content, boundary=BOUNDARY, field="file"):
    if isinstance(name, str):
        name = name.encode("utf-8")
    if isinstance(content, str):
        content = content.encode("utf-8")
    return (b"--" + boundary.encode() + b'\r\nContent-Disposition: form-data; name="' + field.encode() +
            b'"; filename="' + name + b'"\r\nContent-Type: application/octet-stream\r\n\r\n' + content + b"\r\n")


def field_part(name, value, boundary=BOUNDARY):
    return (b"--" + boundary.encode() + b'\r\nContent-Disposition: form-data; name="' + name.encode() +
            b'"\r\n\r\n' + value.encode() + b"\r\n")


def closing(boundary=BOUNDARY):
    return b"--" + boundary.encode() + b"--\r\n"


def body_of(files, boundary=BOUNDARY):
    """`files`: (name, content) pairs, in order."""
    return b"".join(file_part(name, content, boundary) for name, content in files) + closing(boundary)


def post_upload(server, body, boundary=BOUNDARY, query=""):
    headers = {"Content-Type": f"multipart/form-data; boundary={boundary}"}
    return server.post("/upload" + query, body=body, headers=headers)


# razorezi.exe reports saved names with the system's separator, a backslash
# (scripts/windows/test-blackbox switches this on).
SAVED_SEPARATOR = "\\" if os.environ.get("RAZOREZI_EXPECT_WINDOWS") == "1" else "/"


def saved_entries(body):
    """The `saved` list of a reply body, each entry with "/" between its
    components whatever separator the system reported (which is checked)."""
    saved = json.loads(body)["saved"]
    if SAVED_SEPARATOR != "/":
        assert not any("/" in entry for entry in saved), saved
    return [entry.replace(SAVED_SEPARATOR, "/") for entry in saved]


def upload(server, files, query=""):
    """Uploads (name, content) pairs; returns the `saved` list of a 200 reply."""
    reply = post_upload(server, body_of(files), query=query)
    assert reply.status == 200, reply.body
    return saved_entries(reply.body)


def stamp_of(entry):
    """The time stamp inside a `saved` entry."""
    for component in entry.split("/"):
        match = STAMP_RE.match(component)
        if match:
            return match.group(0)
    raise AssertionError(f"no time stamp in {entry!r}")


def stamps_around_now(seconds=4):
    """The time stamps of this second and the next few, for planting clashes."""
    now = time.time()
    return {time.strftime("%Y%m%d_%H%M%S_", time.localtime(now + k)) for k in range(-1, seconds)}
