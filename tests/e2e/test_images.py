"""Thumbnails over /thumb/: the fit, crop and resize pipeline, and refusals."""
import io
import json
import struct
import urllib.parse
import zlib
from concurrent.futures import ThreadPoolExecutor

import pytest
from PIL import Image

THUMB_ERROR = "  [Razorezi] Thumbnail error ("
MiB = 1 << 20
DECODE_BUDGET = 256 * MiB


def thumb(server, rel_path):
    return server.get("/thumb/" + urllib.parse.quote(rel_path, safe=""))


def decoded(reply):
    assert reply.status == 200, reply.body
    assert reply.header("Content-Type") == "image/jpeg"
    assert reply.header("Cache-Control") == "no-store"
    image = Image.open(io.BytesIO(reply.body))
    assert image.format == "JPEG" and image.mode == "RGB" and image.size == (200, 200)
    return image


def close_to(pixel, colour, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_bomb(width, height):
    """A valid PNG head declaring a huge size, with a few rows of data."""
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    rows = zlib.compress(b"\0" * (width + 1) * 4)
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", rows) + png_chunk(b"IEND", b"")


def jpeg_with_declared_size(width, height):
    buffer = io.BytesIO()
    Image.new("RGB", (16, 16), "gray").save(buffer, "JPEG")
    data = bytearray(buffer.getvalue())
    sof = data.index(b"\xff\xc0")
    data[sof + 5:sof + 9] = struct.pack(">HH", height, width)
    return bytes(data)


def test_wide_photo_shows_its_centre_square(server, share):
    photo = Image.new("RGB", (4000, 3000), (0, 200, 0))
    photo.paste((220, 0, 0), (0, 0, 400, 3000))      # left edge, cut away (the square starts at x = 500)
    photo.paste((0, 0, 220), (3600, 0, 4000, 3000))  # right edge, cut away
    photo.save(share / "wide.jpg", quality=90)
    image = decoded(thumb(server, "wide.jpg"))
    for point in [(2, 2), (197, 2), (2, 197), (197, 197), (100, 100)]:
        assert close_to(image.getpixel(point), (0, 200, 0)), point


def test_tall_photo_shows_its_centre_square(server, share):
    photo = Image.new("RGB", (300, 400), (0, 200, 0))
    photo.paste((220, 0, 0), (0, 0, 300, 40))     # top band, cut away (the square starts at y = 50)
    photo.paste((0, 0, 220), (0, 360, 300, 400))  # bottom band, cut away
    photo.save(share / "tall.png")
    image = decoded(thumb(server, "tall.png"))
    for point in [(100, 3), (100, 196), (100, 100)]:
        assert close_to(image.getpixel(point), (0, 200, 0)), point


def test_small_images_are_enlarged_and_strips_become_one_colour(server, share):
    Image.new("RGB", (50, 50), (10, 120, 230)).save(share / "small.png")
    assert close_to(decoded(thumb(server, "small.png")).getpixel((150, 40)), (10, 120, 230), 8)

    # 201 x 1: fitted to 200 x 1, cropped to the pixel at x = 99, enlarged.
    strip = Image.new("RGB", (201, 1))
    for x in range(201):
        strip.putpixel((x, 0), (x, 255 - x, 128))
    strip.save(share / "strip.png")
    image = decoded(thumb(server, "strip.png"))
    extrema = image.getextrema()
    assert all(high - low <= 6 for low, high in extrema), extrema
    assert close_to(image.getpixel((100, 100)), (99, 156, 128), 8)


def test_transparency_is_dropped_not_blended_and_orientation_is_not_applied(server, share):
    transparent = Image.new("RGBA", (100, 100), (255, 0, 0, 0))
    transparent.save(share / "clear.png")
    assert close_to(decoded(thumb(server, "clear.png")).getpixel((100, 100)), (255, 0, 0), 10)

    sideways = Image.new("RGB", (400, 100), (220, 0, 0))
    sideways.paste((0, 0, 220), (200, 0, 400, 100))
    exif = Image.Exif()
    exif[0x0112] = 6  # "rotate 90 degrees clockwise to view"
    sideways.save(share / "sideways.jpg", exif=exif.tobytes(), quality=95)
    image = decoded(thumb(server, "sideways.jpg"))
    assert close_to(image.getpixel((20, 100)), (220, 0, 0))
    assert close_to(image.getpixel((180, 100)), (0, 0, 220))


def test_other_raster_formats_and_the_first_frame_of_an_animation(server, share):
    Image.new("RGB", (300, 300), (200, 100, 0)).save(share / "photo.bmp")
    Image.new("RGB", (300, 300), (200, 100, 0)).save(share / "photo.webp")
    Image.new("RGB", (300, 300), (200, 100, 0)).save(share / "photo.tiff")
    Image.new("L", (300, 300), 90).save(share / "grey.png")
    Image.new("CMYK", (300, 300), (0, 255, 255, 0)).save(share / "cmyk.jpg")
    frames = [Image.new("RGB", (64, 64), colour) for colour in ((255, 0, 0), (0, 0, 255))]
    frames[0].save(share / "anim.gif", save_all=True, append_images=frames[1:], duration=100)
    # The content decides the decoder, not the name.
    (share / "misnamed.txt").write_bytes((share / "photo.bmp").read_bytes())
    for name in ("photo.bmp", "photo.webp", "photo.tiff", "misnamed.txt"):
        assert close_to(decoded(thumb(server, name)).getpixel((100, 100)), (200, 100, 0), 12), name
    assert close_to(decoded(thumb(server, "grey.png")).getpixel((100, 100)), (90, 90, 90), 6)
    assert decoded(thumb(server, "cmyk.jpg")).getpixel((100, 100))[0] > 150
    assert close_to(decoded(thumb(server, "anim.gif")).getpixel((100, 100)), (255, 0, 0), 12)


def test_a_path_with_an_encoded_slash_reaches_the_file_in_its_folder(server, share):
    (share / "photos").mkdir()
    Image.new("RGB", (64, 64), "white").save(share / "photos" / "a b+é.png")
    decoded(server.get("/thumb/photos%2Fa%20b%2B%C3%A9.png"))


@pytest.mark.parametrize("target", ["/thumb/missing.jpg", "/thumb/..%2F..%2Fetc%2Fpasswd",
                                    "/thumb/%2Fetc%2Fpasswd"])
def test_paths_outside_the_share_or_naming_nothing_get_404(server, target):
    reply = server.get(target)
    assert reply.status == 404 and reply.body == b'{"error": "Not found"}'


HOSTILE = {
    "notes.txt": b"just some text\n",
    "clip.mp4": b"\0\0\0\x18ftypmp42\0\0\0\0mp42isom" + b"\0" * 64,
    "doc.pdf": b"%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>"
               b"endobj\n3 0 obj<</Type/Page/MediaBox[0 0 200 200]/Parent 2 0 R>>endobj\ntrailer<</Root 1 0 R>>\n",
    "vector.svg": b'<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">'
                  b'<rect width="100" height="100" fill="red"/></svg>',
    "page.ps": b"%!PS-Adobe-3.0\nnewpath 0 0 moveto 100 100 lineto stroke showpage\n",
    "bomb.png": png_bomb(100_000, 100_000),
    "bomb.jpg": jpeg_with_declared_size(65_000, 65_000),
    "bomb.gif": b"GIF89a" + struct.pack("<HH", 65_535, 65_535) + b"\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0"
                + struct.pack("<HH", 65_535, 65_535) + b"\0\x02\x02D\x01\0;",
    "bomb.bmp": b"BM" + b"\0" * 12 + struct.pack("<iiiHH", 40, 50_000, -50_000, 1, 24) + b"\0" * 24,
    "empty.jpg": b"",
    "truncated.png": png_bomb(10, 10)[:20],
}


def test_anything_but_a_bounded_raster_image_gets_415_and_the_console_line(server, share):
    for name, content in HOSTILE.items():
        (share / name).write_bytes(content)
    (share / "album").mkdir()
    for name in [*HOSTILE, "album"]:
        reply = thumb(server, name)
        assert reply.status == 415, name
        assert reply.body == b'{"error": "Thumbnail failed"}', name
        assert server.wait_for_line(f"{THUMB_ERROR}{name}): "), name


def test_the_svg_and_pdf_decoders_never_run_even_with_an_image_name(server, share):
    # A document dressed as a photo still meets only the raster decoders.
    (share / "fake.jpg").write_bytes(HOSTILE["vector.svg"])
    (share / "fake.png").write_bytes(HOSTILE["doc.pdf"])
    for name in ("fake.jpg", "fake.png"):
        assert thumb(server, name).status == 415
    assert server.wait_for_line(f"{THUMB_ERROR}fake.png): not a supported image format")


def progressive_bomb():
    """A progressive JPEG of a few hundred bytes declaring 16384 x 16384 pixels at 4:4:4:
    its decoder would keep 1.5 GiB of coefficients, even when shrinking on load."""
    buffer = io.BytesIO()
    Image.new("RGB", (64, 64), (120, 130, 140)).save(buffer, "JPEG", progressive=True, quality=5, subsampling=0)
    data = bytearray(buffer.getvalue())
    sof = data.index(b"\xff\xc2")
    data[sof + 5:sof + 9] = struct.pack(">HH", 16384, 16384)
    return bytes(data)


def write_padded_bmp(path, size):
    """A BMP declaring one pixel, padded to `size` bytes (sparse: nothing is written but the head)."""
    with open(path, "wb") as out:
        out.write(b"BM" + struct.pack("<IHHI", 58, 0, 0, 54) + struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 24, 0, 4, 0, 0, 0, 0)
                  + b"\0\0\xff\0")
        out.truncate(size)


def peak_memory(pid):
    """The process's resident-memory high-water mark (VmHWM), in bytes."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmHWM")


BOMBS = {
    "progressive-bomb.jpg": "image too large to decode (needs about 1581 MiB, limit 256 MiB)",
    "padded-bomb.bmp": "BMP file larger than its header implies",
}


def test_decoding_bombs_are_refused_before_they_cost_memory_also_four_at_once(server, share):
    (share / "progressive-bomb.jpg").write_bytes(progressive_bomb())
    write_padded_bmp(share / "padded-bomb.bmp", 1 << 30)
    before = peak_memory(server.pid)

    for name, reason in BOMBS.items():
        reply = thumb(server, name)
        assert reply.status == 415 and reply.body == b'{"error": "Thumbnail failed"}', name
        assert server.wait_for_line(f"{THUMB_ERROR}{name}): {reason}"), name
    with ThreadPoolExecutor(8) as pool:
        replies = list(pool.map(lambda name: thumb(server, name), [*BOMBS] * 4))
    assert [reply.status for reply in replies] == [415] * 8

    # Before, each progressive bomb took 1.5 GiB and each padded BMP 2.3 GiB.
    peak = peak_memory(server.pid)
    assert peak - before < DECODE_BUDGET, (before, peak)
    assert peak < 600 * MiB, peak  # with the sanitizers' own overhead


def jbig_tiff():
    """162 bytes: TIFF tags of 64 x 64 pixels at 1 bit, one JBIG strip whose own header says 32768 x 262144.
    Its decoder takes the strip's word for the size (1.7 s and 64 MiB of a plane here before it gave up)."""
    tags = [(256, 64), (257, 64), (258, 1), (259, 34661), (262, 0), (273, None), (277, 1), (278, 64), (279, 40)]
    strip_at = 8 + 2 + 12 * len(tags) + 4
    out = b"II*\0" + struct.pack("<IH", 8, len(tags))
    for tag, value in tags:
        out += struct.pack("<HHII", tag, 4, 1, strip_at if value is None else value)
    out += struct.pack("<I", 0)
    header = struct.pack(">BBBBIIIBBBB", 0, 0, 1, 0, 32768, 262144, 262144, 0, 0, 0, 0)
    return out + header + b"\0" * 18 + b"\xff\x02"


def chunk(kind, data):
    return kind + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def jpeg_tiff_with_larger_stream():
    """A 64 x 64 JPEG-compressed TIFF whose strip's own frame header says 16384 x 16384."""
    buffer = io.BytesIO()
    Image.new("RGB", (64, 64), (100, 150, 200)).save(buffer, "TIFF", compression="jpeg")
    data = bytearray(buffer.getvalue())
    sof = data.index(b"\xff\xc0")
    data[sof + 5:sof + 9] = struct.pack(">HH", 16384, 16384)
    return bytes(data)


def webp_canvas_smaller_than_its_frame():
    """An extended WebP whose canvas is 64 x 64 around a lossless frame of 16383 x 16383."""
    canvas = bytes(4) + (63).to_bytes(3, "little") * 2
    frame = b"\x2f" + struct.pack("<I", 16382 | (16382 << 14)) + bytes(64)
    body = b"WEBP" + chunk(b"VP8X", canvas) + chunk(b"VP8L", frame)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def gif_frame_beyond_its_screen():
    """A GIF whose logical screen is 16 x 16 and whose one frame is 12000 x 12000."""
    screen = struct.pack("<HHBBB", 16, 16, 0, 0, 0)
    frame = b"\x2c" + struct.pack("<HHHHB", 0, 0, 12000, 12000, 0) + b"\x02\x02\x44\x01\x00"
    return b"GIF89a" + screen + frame + b"\x3b"


# Files whose first header tells one size and whose payload another, by the
# name a phone would give them; each with the start of its console reason
# where the server decides before a decoder runs.
LYING_HEADERS = {
    "holiday.jpg": (jbig_tiff, "TIFF compression 34661 is not decoded here"),
    "scan.jpeg": (jpeg_tiff_with_larger_stream, ""),
    "sticker.webp": (webp_canvas_smaller_than_its_frame, ""),
    "party.gif": (gif_frame_beyond_its_screen, "image too large to decode"),
}


def test_pictures_whose_payload_contradicts_their_header_are_refused_cheaply(server, share):
    assert len(jbig_tiff()) == 162
    for name, (make, _) in LYING_HEADERS.items():
        (share / name).write_bytes(make())
    listed = json.loads(server.get("/api/files?path=").body)["files"]
    assert all(entry["isImage"] for entry in listed)  # every grid view asks for them
    before = peak_memory(server.pid)
    with ThreadPoolExecutor(8) as pool:
        replies = list(pool.map(lambda name: (name, thumb(server, name)), [*LYING_HEADERS] * 2))
    for name, reply in replies:
        assert (reply.status, reply.body) == (415, b'{"error": "Thumbnail failed"}'), name
    for name, (_, reason) in LYING_HEADERS.items():
        assert server.wait_for_line(f"{THUMB_ERROR}{name}): {reason}"), name
    assert peak_memory(server.pid) - before < 64 * MiB


def test_a_progressive_camera_photo_still_gets_its_thumbnail(server, share):
    photo = Image.new("RGB", (4000, 3000), (0, 200, 0))
    photo.paste((220, 0, 0), (0, 0, 400, 3000))  # left edge, cut away
    photo.save(share / "progressive.jpg", quality=85, progressive=True)
    photo.save(share / "progressive-444.jpg", quality=85, progressive=True, subsampling=0)
    for name in ("progressive.jpg", "progressive-444.jpg"):
        image = decoded(thumb(server, name))
        assert close_to(image.getpixel((5, 100)), (0, 200, 0)), name
