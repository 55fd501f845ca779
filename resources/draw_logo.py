#!/usr/bin/python3
"""Draws resources/razorezi_logo.png: the 779 x 266 RGBA product logo.

A violet badge holding a white folder that sends three signal arcs, beside
the word mark. Drawn four times larger, then reduced with Lanczos for clean
edges. Run: /usr/bin/python3 resources/draw_logo.py [output.png]
"""
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

WIDTH, HEIGHT = 779, 266
SCALE = 4
VIOLET = (0x7C, 0x5C, 0xFF)
DEEP_VIOLET = (0x4B, 0x2F, 0xD6)
LIGHT_VIOLET = (0xA8, 0x96, 0xFF)
FONT_DIR = Path("/usr/share/fonts/truetype/dejavu")


def s(value):
    return int(round(value * SCALE))


def diagonal_gradient(size, start, end):
    ramp = Image.new("L", (2, 2))
    ramp.putdata([0, 128, 128, 255])
    ramp = ramp.resize(size, Image.BILINEAR)
    return Image.composite(Image.new("RGBA", size, end + (255,)), Image.new("RGBA", size, start + (255,)), ramp)


def badge(canvas):
    box = (s(20), s(25), s(236), s(241))
    mask = Image.new("L", canvas.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle(box, radius=s(52), fill=255)
    fill = diagonal_gradient(canvas.size, VIOLET, DEEP_VIOLET)
    canvas.paste(fill, (0, 0), mask)

    draw = ImageDraw.Draw(canvas)
    white = (255, 255, 255, 255)
    # Folder: tab and body.
    draw.rounded_rectangle((s(50), s(118), s(104), s(144)), radius=s(9), fill=white)
    draw.rounded_rectangle((s(50), s(130), s(158), s(204)), radius=s(13), fill=white)
    draw.rounded_rectangle((s(62), s(152), s(146), s(156)), radius=s(2), fill=VIOLET + (255,))
    # Three arcs rising beside the folder: the share going out over the LAN.
    centre = (s(152), s(112))
    for radius, width in ((24, 9), (44, 9), (64, 9)):
        bounds = (centre[0] - s(radius), centre[1] - s(radius), centre[0] + s(radius), centre[1] + s(radius))
        draw.arc(bounds, start=-90, end=0, fill=white, width=s(width))
    draw.ellipse((centre[0] - s(7), centre[1] - s(7), centre[0] + s(7), centre[1] + s(7)), fill=white)


def word_mark(canvas):
    title = ImageFont.truetype(str(FONT_DIR / "DejaVuSans-Bold.ttf"), s(96))
    tagline = ImageFont.truetype(str(FONT_DIR / "DejaVuSans.ttf"), s(23))
    mask = Image.new("L", canvas.size, 0)
    ImageDraw.Draw(mask).text((s(262), s(48)), "Razorezi", font=title, fill=255)
    canvas.paste(diagonal_gradient(canvas.size, LIGHT_VIOLET, VIOLET), (0, 0), mask)
    draw = ImageDraw.Draw(canvas)
    draw.text((s(268), s(176)), "E L I T E  L A N  F I L E  S H A R I N G", font=tagline,
              fill=LIGHT_VIOLET + (255,))
    draw.rounded_rectangle((s(268), s(160), s(520), s(165)), radius=s(2), fill=VIOLET + (255,))


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("razorezi_logo.png")
    canvas = Image.new("RGBA", (s(WIDTH), s(HEIGHT)), (0, 0, 0, 0))
    badge(canvas)
    word_mark(canvas)
    canvas.resize((WIDTH, HEIGHT), Image.LANCZOS).save(out, optimize=True)


if __name__ == "__main__":
    main()
