#!/usr/bin/env python3
"""Draws the component's pictures: the palette bitmap and the icons.

Run once by hand after a change to the drawing (python3 draw.py); its output
files are committed, so the build itself needs no Python:

  Source/qnwZorvane.bmp        24 x 24, 16 colours: the component palette
                               bitmap (qnwZorvane.dcr, TQNWZORVANE)
  Source/qnwZorv.ico           32 x 32 and 16 x 16, 16 colours: the
                               component's icon (qnwZorv.r32)
  Demo/*/ZorvDemo.ico          the demo programs' MAINICON

The picture is a clock with a "z" beside it: the user has gone to sleep.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
PAYLOAD = os.path.dirname(HERE)

# The standard 16-colour palette, as RGB.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, MAROON, NAVY, SILVER, GRAY, RED, YELLOW, BLUE, FUCHSIA, WHITE = 0, 1, 4, 7, 8, 9, 11, 12, 13, 15
CLEAR = None  # transparent (icons only)


def clock(size, background):
    """size x size pixels, top row first; each a palette index or CLEAR."""
    img = [[background] * size for _ in range(size)]
    # The face sits low and left, to leave the top right corner for the "z".
    r = size * 0.40
    cx = cy = size * 0.42 + 0.5
    cy += size * 0.12
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d <= r - 1.2:
                img[y][x] = WHITE if d < r - 2.2 or size < 24 else SILVER
            elif d <= r:
                img[y][x] = BLACK

    def line(angle_deg, length, colour, width):
        a = math.radians(angle_deg)
        steps = int(length * 4)
        for i in range(steps + 1):
            t = length * i / steps
            px, py = cx + t * math.sin(a), cy - t * math.cos(a)
            for ox in range(width):
                for oy in range(width):
                    xi, yi = int(px - width / 2 + ox + 0.5), int(py - width / 2 + oy + 0.5)
                    if 0 <= xi < size and 0 <= yi < size:
                        img[yi][xi] = colour

    # Hour marks at 12, 3, 6 and 9.
    for angle in (0, 90, 180, 270):
        a = math.radians(angle)
        for t in (r - 2.6, r - 2.0) if size >= 24 else (r - 1.6,):
            xi, yi = int(cx + t * math.sin(a)), int(cy - t * math.cos(a))
            img[yi][xi] = GRAY
    line(0, r * 0.72, NAVY, 1 if size < 32 else 2)     # minute hand at 12
    line(300, r * 0.48, NAVY, 1 if size < 32 else 2)   # hour hand at 10
    img[int(cy)][int(cx)] = RED

    # The "z": a small one at 16 px, a bigger one with a second "z" above.
    def zed(x0, y0, w, colour):
        for i in range(w):
            img[y0][x0 + i] = colour
            img[y0 + w - 1][x0 + i] = colour
            img[y0 + w - 1 - i][x0 + i] = colour

    if size >= 24:
        zed(size - 6, size // 6, 5, BLUE)
        zed(size - 10, 0 if size < 32 else 1, 4, BLUE)
    else:
        zed(size - 4, 0, 3, BLUE)
    return img


def dib(img, bits_height):
    """BITMAPINFOHEADER, palette and the 4-bit rows, bottom row first."""
    size = len(img)
    row_bytes = ((size * 4 + 31) // 32) * 4
    pixels = b""
    for row in reversed(img):
        data = bytearray(row_bytes)
        for x, c in enumerate(row):
            c = BLACK if c is CLEAR else c
            data[x // 2] |= c << (4 if x % 2 == 0 else 0)
        pixels += bytes(data)
    header = struct.pack("<IiiHHIIiiII", 40, size, bits_height, 1, 4, 0, len(pixels), 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + pixels


def write_bmp(path, img):
    info = dib(img, len(img))
    data = struct.pack("<2sIHHI", b"BM", 14 + len(info), 0, 0, 14 + 40 + 64) + info
    with open(path, "wb") as f:
        f.write(data)


def icon_image(img):
    """An icon's image: the DIB at double height, then its AND mask."""
    size = len(img)
    mask_row = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(img):
        data = bytearray(mask_row)
        for x, c in enumerate(row):
            if c is CLEAR:
                data[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(data)
    return dib(img, 2 * size) + mask


def write_ico(path, imgs):
    images = [icon_image(i) for i in imgs]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for img, data in zip(imgs, images):
        size = len(img)
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


def main():
    # Palette bitmaps take their bottom left pixel as the transparent colour.
    write_bmp(os.path.join(PAYLOAD, "Source", "qnwZorvane.bmp"), clock(24, FUCHSIA))
    icons = [clock(32, CLEAR), clock(16, CLEAR)]
    for path in ("Source/qnwZorv.ico", "Demo/Delphi/ZorvDemo.ico", "Demo/CBuilder/ZorvDemo.ico"):
        write_ico(os.path.join(PAYLOAD, path), icons)


if __name__ == "__main__":
    main()
