"""Other web sites cannot act on the share: state-changing requests that a
browser marks as coming from another site are refused, nothing changed."""
import json
import os

import pytest

from conftest import Razorezi
from upload_client import BOUNDARY, body_of

PIN = "4821"
REFUSED = (403, {"error": "Requests from other web sites are refused"})


@pytest.fixture
def server(share):
    (share / "a.txt").write_text("a")
    (share / "sub").mkdir()
    (share / "sub" / "b.txt").write_text("b")
    instance = Razorezi(share, pin=PIN)
    yield instance
    instance.stop()


def tree(folder):
    return sorted(os.path.relpath(os.path.join(root, name), folder)
                  for root, dirs, files in os.walk(folder) for name in dirs + files)


# Each state-changing request as the web page sends it: route, body, content type.
REQUESTS = {
    "upload": ("/upload", body_of([("planted.html", "<script>evil()</script>")]),
               f"multipart/form-data; boundary={BOUNDARY}"),
    "delete": ("/delete", json.dumps({"filename": "a.txt", "pin": PIN}).encode(), "application/json"),
    "bulk-delete": ("/api/bulk-delete", json.dumps({"paths": ["a.txt", "sub"], "pin": PIN}).encode(),
                    "application/json"),
    "dl-bulk": ("/dl-bulk", b'paths=["a.txt"]', "application/x-www-form-urlencoded"),
}


def send(server, name, headers):
    route, body, content_type = REQUESTS[name]
    return server.post(route, body=body, headers=dict(headers, **{"Content-Type": content_type}))


def foreign_headers(server):
    """Headers by which a browser says that another site made the request."""
    return [
        {"Origin": "http://evil.example"},
        {"Origin": "null"},
        {"Origin": f"http://{server.host}:{server.port + 1}"},  # another port of the same computer
        {"Origin": f"https://{server.host}:{server.port}"},
        {"Origin": "http://127.0.0.2:" + str(server.port)},
        {"Sec-Fetch-Site": "cross-site"},
        {"Sec-Fetch-Site": "cross-site", "Origin": f"http://{server.host}:{server.port}"},
        {"Sec-Fetch-Site": "same-site", "Origin": "http://evil.example"},
    ]


@pytest.mark.parametrize("name", REQUESTS)
def test_a_request_from_another_site_is_refused_and_changes_nothing(server, share, name):
    before = tree(share)
    for headers in foreign_headers(server):
        reply = send(server, name, headers)
        assert (reply.status, json.loads(reply.body)) == REFUSED, headers
        assert reply.header("Access-Control-Allow-Origin") is None
    assert tree(share) == before
    assert not any("Creating ZIP" in line for line in server.stdout_lines)
    assert server.get("/api/files").status == 200, "the server carries on"


@pytest.mark.parametrize("name", REQUESTS)
def test_the_pages_own_requests_pass(server, share, name):
    before = tree(share)
    own = {"Origin": f"http://{server.host}:{server.port}", "Sec-Fetch-Site": "same-origin"}
    reply = send(server, name, own)
    assert reply.status == 200, reply.body[:200]
    if name == "dl-bulk":
        assert reply.header("Content-Type") == "application/zip"
    else:
        assert tree(share) != before


def test_a_refused_upload_stores_nothing_and_its_sender_still_reads_the_reply(server, share):
    before = tree(share)
    body = body_of([("big.bin", os.urandom(512 * 1024))])
    reply = server.post("/upload", body=body, headers={"Origin": "http://evil.example",
                                                        "Content-Type": f"multipart/form-data; boundary={BOUNDARY}"})
    assert (reply.status, json.loads(reply.body)) == REFUSED
    assert tree(share) == before


def test_refused_requests_test_no_pin(server, share):
    for _ in range(5):
        body = json.dumps({"filename": "a.txt", "pin": "0000"}).encode()
        assert server.post("/delete", body=body, headers={"Origin": "http://evil.example"}).status == 403
    body = json.dumps({"filename": "a.txt", "pin": PIN}).encode()
    assert server.post("/delete", body=body).status == 200, "the five refusals did not count as wrong PINs"
