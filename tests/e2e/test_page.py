"""The page and app-shell endpoints: page, manifest, worker, logo, favicon, QR."""
import io
import json
import os
import re
import shutil
import subprocess

import pytest
from PIL import Image

import conftest
from conftest import BIN, Razorezi

BYTES_HEADERS = ["Server", "Date", "X-Content-Type-Options", "Content-Type", "Content-Length", "Cache-Control"]
JSON_HEADERS = ["Server", "Date", "X-Content-Type-Options", "Content-Type", "Content-Length"]
PLACEHOLDERS = [b"__LAN_URL__", b"__WS_URL__", b"__LOGO_URI__", b"__ACCESS__"]


@pytest.fixture
def lonely_bin(tmp_path, monkeypatch):
    """A copy of the binary in a folder of its own (no logo file, no icon
    file), which the servers of the test then run."""
    folder = tmp_path / "bin"
    folder.mkdir()
    shutil.copy2(BIN, folder / "razorezi")
    monkeypatch.setattr(conftest, "BIN", str(folder / "razorezi"))
    if conftest.UNDER_WINE:  # BIN starts the program that RAZOREZI_WINDOWS_EXE names
        shutil.copy2(os.environ["RAZOREZI_WINDOWS_EXE"], folder / "razorezi.exe")
        monkeypatch.setenv("RAZOREZI_WINDOWS_EXE", str(folder / "razorezi.exe"))
    return folder


def test_page_has_every_placeholder_filled_and_no_cache_or_cors_header(server):
    pages = [server.get(target) for target in ("/", "/index.html", "/index.html/", "//")]
    for reply in pages:
        assert reply.status_line == "HTTP/1.0 200 OK"
        assert reply.header_names() == ["Server", "Date", "X-Content-Type-Options", "Content-Type", "Content-Length",
                                        "Content-Security-Policy"]
        assert reply.header("Content-Type") == "text/html; charset=utf-8"
        # No other site may frame the page (click-jacking the delete button).
        assert "frame-ancestors 'self'" in reply.header("Content-Security-Policy")
        assert int(reply.header("Content-Length")) == len(reply.body)
        for placeholder in PLACEHOLDERS:
            assert placeholder not in reply.body
    assert len({reply.body for reply in pages}) == 1
    meta = server.meta()
    body = pages[0].body.decode("utf-8")
    constants = dict(re.findall(r"const (LAN_URL|WS_URL|LOGO_URI) = [\"']([^\"']*)[\"']", body))
    assert constants == {"LAN_URL": f"http://{server.host}:{server.port}",
                         "WS_URL": f"ws://{meta['IP']}:{meta['WS Port']}", "LOGO_URI": "/logo.png"}


def test_manifest_is_the_same_fixed_object_at_every_request(server):
    first, second = server.get("/manifest.json"), server.get("/manifest.json")
    assert first.header_names() == JSON_HEADERS
    assert first.body == second.body
    manifest = json.loads(first.body, object_pairs_hook=list)
    assert [key for key, _ in manifest] == ["name", "short_name", "description", "start_url", "display",
                                            "background_color", "theme_color", "icons"]
    values = dict(manifest)
    assert values["short_name"] == values["name"] == "Razorezi"
    assert values["theme_color"] == "#7c5cff" and values["display"] == "standalone"
    assert [dict(icon) for icon in values["icons"]] == [{"src": "/logo.png", "sizes": "512x512",
                                                         "type": "image/png"}]
    assert first.body.startswith(b'{"name": "Razorezi", "short_name": "Razorezi", ')


def test_service_worker_names_its_cache_after_the_release_and_keeps_the_api_off_the_cache(server):
    reply = server.get("/sw.js")
    assert reply.header_names() == BYTES_HEADERS
    assert reply.header("Content-Type") == "application/javascript"
    assert reply.header("Cache-Control") == "no-store"
    script = reply.body.decode("utf-8")
    assert "'razorezi-v2.0.0'" in script and "__VERSION__" not in script
    for prefix in ("/api", "/upload", "/delete", "/dl", "/thumb"):
        assert f"'{prefix}'" in script
    assert "['/', '/manifest.json']" in script


def test_service_worker_parses_as_javascript(server, tmp_path):
    node = shutil.which("node")
    if node is None:
        pytest.skip("node is not installed")
    path = tmp_path / "sw.js"
    path.write_bytes(server.get("/sw.js").body)
    result = subprocess.run([node, "--check", str(path)], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr


def test_logo_is_the_builtin_png_when_no_logo_file_is_beside_the_binary(lonely_bin, share):
    server = Razorezi(share)
    try:
        logo = server.get("/logo.png")
        assert logo.status == 200 and logo.header_names() == BYTES_HEADERS
        assert logo.header("Content-Type") == "image/png"
        image = Image.open(io.BytesIO(logo.body))
        assert image.size == (779, 266) and image.mode == "RGBA"
        favicon = server.get("/favicon.ico")
        assert favicon.header("Content-Type") == "image/png" and favicon.body == logo.body
        assert not (lonely_bin / "razorezi_logo.ico").exists()
        assert not any("Generated" in line for line in server.stdout_lines)

        # A logo file placed while the server runs counts from the next request on.
        custom = io.BytesIO()
        Image.new("RGB", (10, 10), "red").save(custom, "PNG")
        (lonely_bin / "razorezi_logo.png").write_bytes(custom.getvalue())
        assert server.get("/logo.png").body == custom.getvalue()
        assert server.get("/favicon.ico").body == custom.getvalue()
    finally:
        server.stop()


def test_icon_file_is_written_once_from_the_logo_file_and_then_served(lonely_bin, share):
    logo = io.BytesIO()
    Image.new("RGBA", (300, 100), (124, 92, 255, 255)).save(logo, "PNG")
    (lonely_bin / "razorezi_logo.png").write_bytes(logo.getvalue())

    first = Razorezi(share)
    try:
        assert first.stdout_lines[0] == "  \u2728 Generated razorezi_logo.ico"
        favicon = first.get("/favicon.ico")
        assert favicon.header("Content-Type") == "image/x-icon"
        icon = Image.open(io.BytesIO(favicon.body))
        assert sorted(icon.info["sizes"]) == [(s, s) for s in (16, 32, 48, 64, 128, 256)]
    finally:
        first.stop()
    written = (lonely_bin / "razorezi_logo.ico").read_bytes()
    assert written == favicon.body
    assert [p.name for p in lonely_bin.iterdir() if p.name.startswith("razorezi_logo.ico")] == ["razorezi_logo.ico"]

    second = Razorezi(share)
    try:
        assert not any("razorezi_logo.ico" in line for line in second.stdout_lines)
    finally:
        second.stop()
    assert (lonely_bin / "razorezi_logo.ico").read_bytes() == written


def test_a_logo_file_that_is_no_image_prints_the_failure_and_start_up_goes_on(lonely_bin, share):
    (lonely_bin / "razorezi_logo.png").write_text("not a png")
    server = Razorezi(share)
    try:
        assert server.stdout_lines[0].startswith("  [Razorezi] Failed to generate ICO: ")
        assert not (lonely_bin / "razorezi_logo.ico").exists()
        assert server.get("/favicon.ico").body == b"not a png"
    finally:
        server.stop()


def test_qr_code_carries_the_lan_url_whatever_the_query(server, tmp_path):
    plain, stamped = server.get("/qr"), server.get("/qr?t=1712345678901")
    assert plain.header_names() == BYTES_HEADERS and plain.header("Content-Type") == "image/png"
    assert plain.body == stamped.body
    path = tmp_path / "qr.png"
    path.write_bytes(plain.body)
    decoded = subprocess.run(["zbarimg", "--quiet", "--raw", str(path)], capture_output=True, text=True)
    assert decoded.stdout.strip() == server.url
    image = Image.open(path)
    side = (4 * version_for(len(server.url)) + 21) * 8
    assert image.mode == "RGB" and image.size == (side, side)


def version_for(length):
    # Byte-mode capacity at level M of versions 1 to 4 (URLs with lower case letters).
    for version, capacity in enumerate((14, 26, 42, 62), start=1):
        if length <= capacity:
            return version
    raise AssertionError(length)
