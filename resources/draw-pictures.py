#!/usr/bin/env python3
"""Draws the setup wizard's side picture and icon in the 16 standard Windows
colours and writes them as resources/wizard.bmp and resources/wizard.ico.

Run it once after changing a drawing and commit the images: the build uses
the committed files and needs no Python. The shapes (computer, diskettes,
ground) are functions of their position and size, so that the uninstaller's
picture can be drawn in the same hand.

    python3 resources/draw-pictures.py [OUTPUT_DIR]
"""
import math
import os
import struct
import sys

# The 16 colours of the standard Windows palette, by their usual names.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)

# 4x4 ordered-dither thresholds (0..15).
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


class Canvas:
    def __init__(self, width, height, colour):
        self.width = width
        self.height = height
        self.pixels = [[colour] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def get(self, x, y):
        return self.pixels[y][x]

    def rect(self, x0, y0, x1, y1, colour):
        """Fills x0..x1-1, y0..y1-1."""
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, colour)

    def hline(self, x0, x1, y, colour):
        for x in range(x0, x1 + 1):
            self.put(x, y, colour)

    def vline(self, x, y0, y1, colour):
        for y in range(y0, y1 + 1):
            self.put(x, y, colour)

    def line(self, x0, y0, x1, y1, colour):
        x0, y0, x1, y1 = round(x0), round(y0), round(x1), round(y1)
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.put(x0, y0, colour)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def polygon(self, points, colour, outline=None):
        """Fills the pixels whose centres lie inside the polygon."""
        ys = [p[1] for p in points]
        for y in range(max(0, math.floor(min(ys))), min(self.height, math.ceil(max(ys)) + 1)):
            cy = y + 0.5
            xs = []
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay <= cy < by) or (by <= cy < ay):
                    xs.append(ax + (cy - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for left, right in zip(xs[0::2], xs[1::2]):
                for x in range(math.ceil(left - 0.5), math.floor(right - 0.5) + 1):
                    self.put(x, y, colour)
        if outline is not None:
            for a, b in zip(points, points[1:] + points[:1]):
                self.line(a[0], a[1], b[0], b[1], outline)

    def ellipse(self, cx, cy, rx, ry, colour):
        for y in range(math.floor(cy - ry), math.ceil(cy + ry) + 1):
            for x in range(math.floor(cx - rx), math.ceil(cx + rx) + 1):
                if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1:
                    self.put(x, y, colour)

    def shade(self, points, dark, amount):
        """Darkens the pixels inside a polygon with an ordered dither: about
        amount/16 of them become dark. A shadow on the ground."""
        mask = Canvas(self.width, self.height, 0)
        mask.polygon(points, 1)
        for y in range(self.height):
            for x in range(self.width):
                if mask.pixels[y][x] and BAYER[y % 4][x % 4] < amount:
                    self.pixels[y][x] = dark


class Frame:
    """A local drawing frame: origin, rotation (degrees) and scale, so that a
    shape is drawn once and placed anywhere, tilted."""

    def __init__(self, x, y, angle=0.0, scale=1.0):
        self.x, self.y, self.scale = x, y, scale
        self.cos = math.cos(math.radians(angle))
        self.sin = math.sin(math.radians(angle))

    def __call__(self, u, v):
        u, v = u * self.scale, v * self.scale
        return (self.x + u * self.cos - v * self.sin, self.y + u * self.sin + v * self.cos)

    def box(self, u0, v0, u1, v1):
        return [self(u0, v0), self(u1, v0), self(u1, v1), self(u0, v1)]


def ground(c, top, bottom):
    """Teal ground, lit from the top left: aqua speckles fade out downwards,
    and the lowest part darkens towards navy."""
    for y in range(c.height):
        for x in range(c.width):
            light = max(0.0, 1.0 - (x * 0.6 + y) / (top + 40.0))
            dark = max(0.0, (y - bottom) / float(c.height - bottom)) if y > bottom else 0.0
            level = BAYER[y % 4][x % 4] / 16.0
            if light * 0.35 > level:
                c.put(x, y, AQUA)
            elif dark * 0.55 > level:
                c.put(x, y, NAVY)
            else:
                c.put(x, y, TEAL)


def monitor(c, f):
    """A CRT monitor in a frame whose unit is one pixel at scale 1: 64 wide,
    56 high, its stand below to v = 62."""
    # shadow of the stand and the case
    c.polygon(f.box(22, 56, 42, 62), GREY, BLACK)
    c.polygon(f.box(14, 60, 50, 64), SILVER, BLACK)
    c.line(*f(15, 61), *f(49, 61), WHITE)
    # case
    c.polygon(f.box(0, 0, 64, 56), SILVER, BLACK)
    c.line(*f(1, 1), *f(63, 1), WHITE)
    c.line(*f(1, 1), *f(1, 55), WHITE)
    c.line(*f(2, 55), *f(63, 55), GREY)
    c.line(*f(63, 2), *f(63, 55), GREY)
    # bezel and screen
    c.polygon(f.box(5, 5, 59, 45), GREY)
    c.line(*f(5, 45), *f(59, 45), WHITE)
    c.line(*f(59, 5), *f(59, 45), WHITE)
    c.polygon(f.box(7, 7, 57, 43), NAVY)
    # a setup screen on it: a title bar, a window, lines of text and a gauge
    c.polygon(f.box(10, 10, 54, 14), BLUE)
    c.polygon(f.box(12, 17, 52, 39), SILVER)
    c.polygon(f.box(12, 17, 52, 19), NAVY)
    for i, width in enumerate((30, 24, 34, 18)):
        c.line(*f(15, 22 + 3 * i), *f(15 + width, 22 + 3 * i), GREY)
    c.polygon(f.box(15, 34, 49, 37), WHITE, GREY)
    c.polygon(f.box(16, 35, 36, 36), BLUE)
    # glare in the corner of the glass
    c.line(*f(9, 9), *f(9, 12), WHITE)
    c.line(*f(9, 9), *f(13, 9), WHITE)
    # badge, power button and lamp
    c.polygon(f.box(26, 48, 38, 51), GREY)
    c.polygon(f.box(52, 48, 57, 52), GREY, BLACK)
    c.put(*map(round, f(47, 50)), LIME)
    c.put(*map(round, f(48, 50)), LIME)


def system_unit(c, f):
    """A desktop case, 90 wide and 24 high, with two drive bays."""
    c.polygon(f.box(0, 0, 90, 24), SILVER, BLACK)
    c.line(*f(1, 1), *f(89, 1), WHITE)
    c.line(*f(1, 1), *f(1, 23), WHITE)
    c.line(*f(1, 23), *f(89, 23), GREY)
    c.line(*f(89, 1), *f(89, 23), GREY)
    # 3.5" drive with its slot and eject button
    c.polygon(f.box(50, 5, 84, 11), GREY, BLACK)
    c.line(*f(53, 8), *f(75, 8), BLACK)
    c.polygon(f.box(78, 7, 81, 9), SILVER)
    # 5.25" drive with its latch
    c.polygon(f.box(50, 13, 84, 20), GREY, BLACK)
    c.line(*f(53, 16), *f(81, 16), BLACK)
    c.polygon(f.box(64, 15, 70, 18), SILVER, BLACK)
    # vents, power switch and lamps
    for i in range(6):
        c.line(*f(6 + 3 * i, 6), *f(6 + 3 * i, 18), GREY)
    c.polygon(f.box(28, 14, 34, 19), GREY, BLACK)
    c.put(*map(round, f(38, 16)), LIME)
    c.put(*map(round, f(42, 16)), YELLOW)


def keyboard(c, f):
    """A keyboard seen from above at a slant, 96 wide and 20 deep."""
    body = [f(6, 0), f(90, 0), f(96, 20), f(0, 20)]
    c.polygon(body, SILVER, BLACK)
    c.polygon([f(0, 20), f(96, 20), f(96, 23), f(0, 23)], GREY, BLACK)
    for row in range(4):
        v = 3 + row * 4
        inset = 6 - row * 1.2
        u = inset + 3
        while u < 96 - inset - 5:
            width = 30 if (row == 3 and 30 < u < 50) else 4  # the space bar
            c.polygon(f.box(u, v, u + width - 1, v + 2), WHITE)
            c.line(*f(u, v + 2), *f(u + width - 1, v + 2), GREY)
            u += width + 1
    c.put(*map(round, f(86, 2)), LIME)


def diskette(c, f, body):
    """A 3.5" diskette, 36 x 38, in the colour body, with its metal shutter,
    label and write-protect window."""
    outline = [f(0, 0), f(33, 0), f(36, 3), f(36, 38), f(0, 38)]
    c.polygon(outline, body, BLACK)
    # shutter with its slot
    c.polygon(f.box(9, 0, 28, 13), SILVER, GREY)
    c.line(*f(10, 1), *f(27, 1), WHITE)
    c.polygon(f.box(20, 2, 25, 11), body)
    # label
    c.polygon(f.box(5, 18, 31, 37), WHITE, SILVER)
    for i in range(3):
        c.line(*f(8, 23 + 4 * i), *f(26 - 4 * i, 23 + 4 * i), BLUE if i == 0 else GREY)
    # write-protect window and the corner marks
    c.polygon(f.box(2, 32, 4, 35), BLACK)
    c.polygon(f.box(32, 32, 34, 35), BLACK)
    c.put(*map(round, f(2, 2)), WHITE)


def floppy525(c, f):
    """A black 5.25" floppy disk in its sleeve, 44 x 44."""
    c.polygon(f.box(0, 0, 44, 44), BLACK, GREY)
    c.polygon(f.box(17, 26, 27, 42), GREY)  # head window
    c.ellipse(*f(22, 18), 6 * f.scale, 6 * f.scale, GREY)
    c.ellipse(*f(22, 18), 3 * f.scale, 3 * f.scale, TEAL)
    c.polygon(f.box(3, 2, 30, 10), WHITE, SILVER)
    c.line(*f(6, 5), *f(24, 5), RED)
    c.line(*f(6, 7), *f(20, 7), GREY)
    c.polygon(f.box(0, 12, 2, 16), TEAL)  # write-protect notch


def side_picture():
    c = Canvas(119, 258, TEAL)
    ground(c, top=70, bottom=150)
    # the computer: monitor on the system unit, keyboard in front
    c.shade([(4, 158), (114, 158), (118, 168), (0, 168)], NAVY, 8)
    system_unit(c, Frame(14, 108))
    monitor(c, Frame(27, 43))
    keyboard(c, Frame(10, 140))
    # a fan of diskettes on the ground, each with its shadow
    c.shade([(8, 188), (62, 182), (70, 240), (14, 248)], NAVY, 6)
    floppy525(c, Frame(6, 186, angle=-8))
    placed = [(48, 176, 14, NAVY), (22, 206, -10, BLACK), (66, 208, 8, MAROON)]
    for x, y, angle, colour in placed:
        c.shade(Frame(x + 3, y + 4, angle).box(0, 0, 37, 39), NAVY, 8)
        diskette(c, Frame(x, y, angle), colour)
    return c


def icon_picture():
    """32 x 32: a small monitor and a diskette leaning on it. Colour None is
    transparent."""
    c = Canvas(32, 32, None)
    # monitor case with its light and dark edges
    c.polygon([(1, 1), (28, 1), (28, 24), (1, 24)], SILVER, BLACK)
    c.hline(2, 26, 2, WHITE)
    c.vline(2, 2, 22, WHITE)
    c.hline(3, 27, 23, GREY)
    c.vline(27, 3, 23, GREY)
    # screen with lines of text
    c.rect(5, 5, 25, 19, GREY)
    c.rect(6, 6, 24, 18, NAVY)
    c.hline(8, 16, 8, AQUA)
    c.hline(8, 19, 11, AQUA)
    c.hline(8, 14, 14, AQUA)
    c.put(23, 21, LIME)
    # stand
    c.polygon([(9, 25), (20, 25), (22, 28), (7, 28)], SILVER, BLACK)
    # the diskette, in front at the lower right
    diskette(c, Frame(15, 13, scale=0.45), NAVY)
    return c


def rle4_row(pixels):
    """One row in BI_RLE4: runs of one colour as (count, colour pair), the
    rest in absolute mode (0, count, the pixels two to a byte, padded to a
    word), then the end of the line (0, 0)."""
    out = bytearray()
    i, n = 0, len(pixels)

    def run_at(i):
        """The run that starts at i: one colour, or two alternating (a
        dithered shade), as long as it goes (255 at most)."""
        a = pixels[i]
        b = pixels[i + 1] if i + 1 < n else a
        run = 1
        while i + run < n and run < 255 and pixels[i + run] == (a if run % 2 == 0 else b):
            run += 1
        return run, a << 4 | b

    while i < n:
        run, pair = run_at(i)
        if run >= 4 or n - i < 3:
            out += bytes((run, pair))
            i += run
            continue
        # Absolute mode up to the next run of four or the end (255 at most).
        end = i
        while end < n and end - i < 255 and run_at(end)[0] < 4:
            end += 1
        if end - i < 3:  # too short for absolute mode: pairs and singles
            while i < end:
                count = min(2, end - i)
                out += bytes((count, pixels[i] << 4 | pixels[i + count - 1]))
                i += count
            continue
        chunk = pixels[i:end]
        packed = bytearray((len(chunk) + 1) // 2)
        for k, v in enumerate(chunk):
            packed[k // 2] |= v << 4 if k % 2 == 0 else v
        if len(packed) % 2:
            packed.append(0)
        out += bytes((0, len(chunk))) + packed
        i = end
    return bytes(out + b"\x00\x00")


def rle4_decode(data, width, height):
    """The rows (bottom-up) that BI_RLE4 data stands for: the check that the
    encoder says what it means."""
    rows, row, i = [], [], 0
    while i < len(data):
        count, value = data[i], data[i + 1]
        i += 2
        if count:
            row += [value >> 4 if k % 2 == 0 else value & 15 for k in range(count)]
        elif value == 0:
            rows.append(row + [0] * (width - len(row)))
            row = []
        elif value == 1:
            break
        else:
            nbytes = (value + 1) // 2
            packed = data[i:i + nbytes]
            row += [packed[k // 2] >> 4 if k % 2 == 0 else packed[k // 2] & 15 for k in range(value)]
            i += nbytes + (nbytes % 2)
    return rows


def write_bmp(c, path):
    """16 colours, run-length encoded (BI_RLE4): the programs carry the
    picture at a third of its plain size."""
    rows = [[c.get(x, y) for x in range(c.width)] for y in range(c.height - 1, -1, -1)]  # bottom-up
    bits = b"".join(rle4_row(row) for row in rows) + b"\x00\x01"
    assert rle4_decode(bits, c.width, c.height) == rows
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, c.width, c.height, 1, 4, 2, len(bits), 2835, 2835, 16, 16)  # 2: BI_RLE4
    with open(path, "wb") as out:
        out.write(header + info + palette + bits)


def write_ico(c, path):
    """One 32 x 32 image, 4 bits per pixel, with its transparency mask."""
    xor_row = ((c.width * 4 + 31) // 32) * 4
    and_row = ((c.width + 31) // 32) * 4
    xor_rows, and_rows = [], []
    for y in range(c.height - 1, -1, -1):
        xr, ar = bytearray(xor_row), bytearray(and_row)
        for x in range(c.width):
            v = c.get(x, y)
            if v is None:
                ar[x // 8] |= 0x80 >> (x % 8)
                v = 0
            xr[x // 2] |= v << 4 if x % 2 == 0 else v
        xor_rows.append(bytes(xr))
        and_rows.append(bytes(ar))
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    image_bits = b"".join(xor_rows) + b"".join(and_rows)
    info = struct.pack("<IiiHHIIiiII", 40, c.width, c.height * 2, 1, 4, 0, len(image_bits), 0, 0, 16, 0)
    image = info + palette + image_bits
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", c.width, c.height, 16, 0, 1, 4, len(image), 6 + 16)
    with open(path, "wb") as out:
        out.write(directory + entry + image)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    write_bmp(side_picture(), os.path.join(out_dir, "wizard.bmp"))
    write_ico(icon_picture(), os.path.join(out_dir, "wizard.ico"))
    write_uninstall_pictures(out_dir)


# ---- The uninstaller's pictures ---------------------------------------------
# The same computer on the same ground; the diskettes go into a waste basket.


def waste_basket(c, f, wires=8):
    """A wire waste basket, 48 wide at its rim and 52 high, with wires + 1
    wires around it: the back wall shows through them, so whatever is drawn
    between back() and front() lies inside it."""
    step = 48.0 / wires

    def back():
        c.polygon([f(0, 2), f(48, 2), f(42, 50), f(6, 50)], TEAL)
        c.shade([f(0, 2), f(48, 2), f(42, 50), f(6, 50)], NAVY, 10)
        for i in range(1, wires):
            u = step * i
            c.line(*f(u, 3), *f(6 + u * 0.75, 49), GREY)

    def front():
        for i in range(wires + 1):
            u = step * i
            c.line(*f(u, 3), *f(6 + u * 0.75, 49), SILVER)
        for v in (18, 34):
            inset = v / 48.0 * 6
            c.line(*f(inset, v), *f(48 - inset, v), SILVER)
        # the rim and the base, lit from the top left
        c.polygon(f.box(-1, 0, 49, 4), SILVER, BLACK)
        c.line(*f(0, 1), *f(48, 1), WHITE)
        c.polygon(f.box(5, 49, 43, 52), GREY, BLACK)

    return back, front


def uninstall_side_picture():
    c = Canvas(119, 258, TEAL)
    ground(c, top=70, bottom=150)
    c.shade([(4, 158), (114, 158), (118, 168), (0, 168)], NAVY, 8)
    system_unit(c, Frame(14, 108))
    monitor(c, Frame(27, 43))
    keyboard(c, Frame(10, 140))
    # the basket on the ground with its shadow, one diskette already in it
    c.shade([(58, 248), (110, 248), (118, 256), (64, 256)], NAVY, 8)
    back, front = waste_basket(c, Frame(62, 200))
    back()
    diskette(c, Frame(72, 186, angle=12), MAROON)
    front()
    # the next one on its way in, with its trail
    for i in range(3):
        c.line(2 + 5 * i, 180 - 3 * i, 9 + 5 * i, 188 - 3 * i, WHITE)
    diskette(c, Frame(8, 200, angle=-32), NAVY)
    return c


def uninstall_icon_picture():
    """32 x 32: the small monitor with a waste basket in front of it."""
    c = Canvas(32, 32, None)
    c.polygon([(1, 1), (28, 1), (28, 24), (1, 24)], SILVER, BLACK)
    c.hline(2, 26, 2, WHITE)
    c.vline(2, 2, 22, WHITE)
    c.hline(3, 27, 23, GREY)
    c.vline(27, 3, 23, GREY)
    c.rect(5, 5, 25, 19, GREY)
    c.rect(6, 6, 24, 18, NAVY)
    c.hline(8, 16, 8, AQUA)
    c.hline(8, 19, 11, AQUA)
    c.hline(8, 14, 14, AQUA)
    c.put(23, 21, LIME)
    c.polygon([(9, 25), (20, 25), (22, 28), (7, 28)], SILVER, BLACK)
    back, front = waste_basket(c, Frame(16, 14, scale=0.32), wires=4)
    back()
    diskette(c, Frame(19, 7, angle=10, scale=0.32), MAROON)
    front()
    return c


def write_uninstall_pictures(out_dir):
    write_bmp(uninstall_side_picture(), os.path.join(out_dir, "uninstall.bmp"))
    write_ico(uninstall_icon_picture(), os.path.join(out_dir, "uninstall.ico"))


if __name__ == "__main__":
    main()
