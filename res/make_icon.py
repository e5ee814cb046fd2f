#!/usr/bin/env python3
"""Draws the application icon and writes it as Quorvane.ico and as the web
site's PNG icons.

The picture: a green map tile with rounded corners, a winding yellow track
across it, a white start point and a red end point. For the ICO it is drawn
once per size (48, 32 and 16 pixels) with 4x4 supersampling and stored in
three colour depths each: 16 colours (the standard Windows palette), 256
colours (a colour cube with greys) and 24-bit, nine images in all. Corners
outside the tile are transparent (the AND mask).

The PNGs (8-bit RGBA, the corners' edge pixels as partly covered as their
samples are): icon-192.png and icon-512.png, the tile alone, and
icon-maskable-512.png, the tile inside the middle 80 % circle that a phone
may keep of a maskable icon, on a filled ground (the page's header blue).

Usage: python3 make_icon.py [FOLDER]   (default: the folder of this script)
"""
import math
import os
import struct
import sys
import zlib

SIZES = (48, 32, 16)

# The 16 colours of the standard Windows palette.
VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def palette256():
    """A 6x6x6 colour cube, the 16 standard colours and greys: 256 entries."""
    levels = (0, 51, 102, 153, 204, 255)
    colours = [(r, g, b) for r in levels for g in levels for b in levels]
    colours += VGA16
    for step in range(1, 64):
        level = round(step * 255 / 64)
        if len(colours) < 256 and (level, level, level) not in colours:
            colours.append((level, level, level))
    return colours


# The track, in units of the tile (0..1, y downwards).
TRACK = [(0.20, 0.80), (0.34, 0.58), (0.28, 0.40), (0.46, 0.28),
         (0.62, 0.46), (0.74, 0.30), (0.80, 0.18)]


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def track_distance(x, y):
    return min(segment_distance(x, y, *TRACK[i], *TRACK[i + 1]) for i in range(len(TRACK) - 1))


def inside_tile(x, y, radius=0.2, margin=0.02):
    """Whether (x, y) lies in the rounded square."""
    lo, hi = margin + radius, 1 - margin - radius
    cx, cy = min(max(x, lo), hi), min(max(y, lo), hi)
    return math.hypot(x - cx, y - cy) <= radius


def colour_at(x, y, size):
    """The colour of one sample point, or None outside the tile."""
    if not inside_tile(x, y):
        return None
    # Lines are at least about one pixel wide, whatever the size.
    pixel = 1.0 / size
    if not inside_tile(x, y, margin=0.02 + max(0.035, 1.1 * pixel)):
        return (0, 60, 25)  # the tile's dark edge
    end = TRACK[-1]
    start = TRACK[0]
    dot = max(0.085, 1.6 * pixel)
    if math.hypot(x - end[0], y - end[1]) <= dot:
        return (220, 20, 20)
    if math.hypot(x - start[0], y - start[1]) <= dot * 0.8:
        return (255, 255, 255)
    half_width = max(0.045, 0.75 * pixel)
    distance = track_distance(x, y)
    if distance <= half_width:
        return (255, 220, 0)
    if distance <= half_width + max(0.025, 0.6 * pixel):
        return (60, 50, 0)  # the track's dark outline
    # A faint grid of map squares on a green ground.
    grid = 0.25
    if size >= 32 and min(abs(x / grid - round(x / grid)), abs(y / grid - round(y / grid))) * grid < 0.6 * pixel:
        return (60, 165, 70)
    shade = int(40 * y)
    return (30 + shade // 2, 150 - shade, 45)


def render(size, samples=4):
    """size x size pixels of ((r, g, b) or None), top row first."""
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            hits = []
            for sj in range(samples):
                for si in range(samples):
                    x = (i + (si + 0.5) / samples) / size
                    y = (j + (sj + 0.5) / samples) / size
                    hits.append(colour_at(x, y, size))
            inside = [c for c in hits if c is not None]
            if len(inside) * 2 < len(hits):
                row.append(None)
            else:
                row.append(tuple(sum(c[k] for c in inside) // len(inside) for k in range(3)))
        rows.append(row)
    return rows


def nearest(colour, palette):
    return min(range(len(palette)), key=lambda k: sum((colour[c] - palette[k][c]) ** 2 for c in range(3)))


def padded(data):
    return data + b"\0" * (-len(data) % 4)


def dib(pixels, bits):
    """One icon image: BITMAPINFOHEADER, palette, colour rows, AND mask rows."""
    size = len(pixels)
    palette = VGA16 if bits == 4 else palette256() if bits == 8 else []
    colour_rows = []
    mask_rows = []
    for row in reversed(pixels):  # bottom-up
        if bits == 24:
            data = b"".join(bytes((c[2], c[1], c[0])) if c else b"\0\0\0" for c in row)
        else:
            indices = [nearest(c, palette) if c else 0 for c in row]
            if bits == 8:
                data = bytes(indices)
            else:
                data = bytes((indices[k] << 4) | indices[k + 1] for k in range(0, size, 2))
        colour_rows.append(padded(data))
        mask = bytearray((size + 7) // 8)
        for k, c in enumerate(row):
            if c is None:
                mask[k // 8] |= 0x80 >> (k % 8)
        mask_rows.append(padded(bytes(mask)))
    image = b"".join(colour_rows) + b"".join(mask_rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, len(image), 0, 0, 0, 0)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    return header + table + image


def render_rgba(size, scale=1.0, ground=None, samples=4):
    """size x size pixels of (r, g, b, a), top row first: the tile drawn
    scale times the image's size about its middle, on ground (r, g, b) or on
    nothing (transparent)."""
    drawn = size * scale  # the tile's size in pixels, which its lines' widths follow
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            total = [0, 0, 0]
            covered = 0
            for sj in range(samples):
                for si in range(samples):
                    x = ((i + (si + 0.5) / samples) / size - 0.5) / scale + 0.5
                    y = ((j + (sj + 0.5) / samples) / size - 0.5) / scale + 0.5
                    colour = colour_at(x, y, drawn) or ground
                    if colour is not None:
                        covered += 1
                        for k in range(3):
                            total[k] += colour[k]
            if covered == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(total[k] // covered for k in range(3)) + (round(255 * covered / samples ** 2),))
        rows.append(row)
    return rows


def png(pixels):
    """An 8-bit RGBA PNG of pixels (render_rgba's), each row unfiltered."""
    size = len(pixels)
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


# The web site's icons: name, size, the tile's scale, the ground. The tile's
# rounded square reaches 0.6 of its side from its middle (at its corners'
# arcs), so drawn at 0.6 of the image it lies within the safe zone's circle,
# 0.4 of the image from its middle.
PNGS = (
    ("icon-192.png", 192, 1.0, None),
    ("icon-512.png", 512, 1.0, None),
    ("icon-maskable-512.png", 512, 0.6, (31, 78, 121)),
)


def ico():
    """The bytes of Quorvane.ico."""
    images = []
    for size in SIZES:
        pixels = render(size)
        for bits in (4, 8, 24):
            images.append((size, bits, dib(pixels, bits)))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, bits, data in images:
        colours = 16 if bits == 4 else 0
        entries += struct.pack("<BBBBHHII", size, size, colours, 0, 1, bits, len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(data for _, _, data in images)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(folder, "Quorvane.ico"), "wb") as f:
        f.write(ico())
    for name, size, scale, ground in PNGS:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png(render_rgba(size, scale, ground)))


if __name__ == "__main__":
    main()
