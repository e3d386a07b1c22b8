#!/usr/bin/env python3
"""Writes the match's pictures into assets/: bubble.dds, special.png, mask.bmp,
and the program icon at 48, 128 and 256 pixels into desktop/icons/.

Pure Python (zlib only) and deterministic: running it again reproduces the
files byte for byte.
    python3 tools/make_images.py [assets folder [icons folder]]
"""
import math
import os
import struct
import sys
import zlib

SUPERSAMPLES = 4  # per axis, for smooth edges

PLAYING_COLOURS = [(255, 0, 0), (0, 255, 0), (0, 255, 255), (255, 255, 0)]


def coverage(inside, px, py):
    """Share of the pixel (px, py) for which inside(x, y) holds."""
    hits = 0
    for sy in range(SUPERSAMPLES):
        for sx in range(SUPERSAMPLES):
            x = px + (sx + 0.5) / SUPERSAMPLES
            y = py + (sy + 0.5) / SUPERSAMPLES
            hits += 1 if inside(x, y) else 0
    return hits / (SUPERSAMPLES * SUPERSAMPLES)


def to_byte(value):
    return max(0, min(255, int(round(value * 255))))


# --- bubble.dds: white, the alpha makes a soft ring with a glint -----------

def bubble_alpha(x, y):
    r = math.hypot(x - 16.0, y - 16.0) / 15.5
    if r >= 1.0:
        return 0.0
    rim = 0.25 + 0.75 * r ** 4
    edge = min(1.0, (1.0 - r) / 0.12)  # soft outer edge
    glint = max(0.0, 1.0 - math.hypot(x - 11.0, y - 11.0) / 4.0)
    return min(1.0, rim * edge + 0.8 * glint)


def bubble_dds():
    size = 32
    header = struct.pack(
        "<4s7I44x",
        b"DDS ", 124,
        0x1 | 0x2 | 0x4 | 0x8 | 0x1000,  # caps, height, width, pitch, pixel format
        size, size, size * 4, 0, 0)
    pixel_format = struct.pack("<8I", 32, 0x40 | 0x1, 0, 32,
                               0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    caps = struct.pack("<5I", 0x1000, 0, 0, 0, 0)
    pixels = bytearray()
    for py in range(size):
        for px in range(size):
            alpha = to_byte(bubble_alpha(px + 0.5, py + 0.5))
            pixels += struct.pack("<I", alpha << 24 | 0xFFFFFF)
    return header + pixel_format + caps + bytes(pixels)


# --- special.png: the colour-blast mark and the four paint marks -----------

def blank(width, height):
    return [[(0, 0, 0, 0)] * width for _ in range(height)]


def blast_star(x, y):
    """An eight-pointed burst filling a 64 x 64 cell, centred."""
    dx, dy = x - 32.0, y - 32.0
    r = math.hypot(dx, dy)
    angle = math.atan2(dy, dx)
    return r < 13.0 + 16.0 * abs(math.cos(4.0 * angle)) ** 6


def blast_core(x, y):
    return math.hypot(x - 32.0, y - 32.0) < 9.0


def drop(x, y, grow=0.0):
    """A paint drop in a 64 x 64 cell: round below, pointed above."""
    cx, cy, radius, tip = 32.0, 38.0, 16.0 + grow, 8.0 - grow
    if math.hypot(x - cx, y - cy) < radius:
        return True
    if tip <= y <= cy:
        # Sides tangent-ish to the circle, meeting at the tip.
        half_width = radius * (y - tip) / (cy - tip)
        return abs(x - cx) < half_width
    return False


def put(picture, px, py, colour, alpha):
    if alpha <= 0.0:
        return
    picture[py][px] = (colour[0], colour[1], colour[2], to_byte(alpha))


def draw_blast(picture, left, top):
    for py in range(64):
        for px in range(64):
            star = coverage(blast_star, px, py)
            core = coverage(blast_core, px, py)
            # White, so the block's colour tints it; a grey core marks the centre.
            shade = 1.0 - 0.35 * core
            grey = to_byte(shade)
            put(picture, left + px, top + py, (grey, grey, grey), star * 0.95)


def draw_paint(picture, left, top, colour):
    light = tuple(to_byte((c / 255.0) * 0.65 + 0.35) for c in colour)
    for py in range(64):
        for px in range(64):
            outer = coverage(lambda x, y: drop(x, y, 2.0), px, py)
            inner = coverage(drop, px, py)
            glint = coverage(lambda x, y: math.hypot(x - 26.0, y - 34.0) < 4.0, px, py)
            if outer <= 0.0:
                continue
            # A white rim around the light paint, with a white glint.
            mix = inner * (1.0 - glint)
            pixel = tuple(to_byte((c / 255.0) * mix + (1.0 - mix)) for c in light)
            put(picture, left + px, top + py, pixel, outer)


def png(picture):
    height, width = len(picture), len(picture[0])
    raw = bytearray()
    for row in picture:
        raw.append(0)  # no filter
        for pixel in row:
            raw += bytes(pixel)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def special_png():
    picture = blank(256, 128)
    draw_blast(picture, 64, 0)
    for c, colour in enumerate(PLAYING_COLOURS, start=1):
        draw_paint(picture, 64 * (c - 1), 64, colour)
    return png(picture)


# --- mask.bmp: white; the match stretches one texel over rectangles -------

def mask_bmp():
    size = 8
    row = b"\xff\xff\xff" * size  # 24 bytes: already a multiple of four
    pixels = row * size
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return file_header + info + pixels


# --- the icon: the split well with four tilted blocks, drawn on 32 units --

ICON_SIZES = (48, 128, 256)
# Centre, angle in degrees and colour of each block, on the icon's 32 units.
ICON_BLOCKS = [((9.0, 23.2), 0.0, PLAYING_COLOURS[0]), ((9.6, 13.4), 18.0, PLAYING_COLOURS[1]),
               ((22.4, 23.2), -8.0, PLAYING_COLOURS[2]), ((21.8, 9.6), 30.0, PLAYING_COLOURS[3])]
ICON_WALLS = [(4.0, 5.0, 5.5, 29.0), (26.5, 5.0, 28.0, 29.0), (4.0, 27.5, 28.0, 29.0), (15.25, 14.0, 16.75, 29.0)]


def icon_colour(x, y):
    """RGBA of the point (x, y), in units of the 32-unit icon."""
    # A dark tile with rounded corners; outside it, nothing.
    cx, cy = min(max(x, 5.0), 27.0), min(max(y, 5.0), 27.0)
    if math.hypot(x - cx, y - cy) > 5.0:
        return (0, 0, 0, 0)
    for left, top, right, bottom in ICON_WALLS:
        if left <= x <= right and top <= y <= bottom:
            return (235, 235, 235, 255)
    for (bx, by), degrees, colour in ICON_BLOCKS:
        turn = math.radians(degrees)
        u = (x - bx) * math.cos(turn) + (y - by) * math.sin(turn)
        v = -(x - bx) * math.sin(turn) + (y - by) * math.cos(turn)
        half = 4.0
        if abs(u) <= half and abs(v) <= half:
            # The game outlines its blocks; a faint fill keeps the small icon readable.
            rim = abs(u) > half - 1.4 or abs(v) > half - 1.4
            return (*colour, 255) if rim else (*(c // 4 for c in colour), 255)
    return (18, 18, 28, 255)


def icon_png(size):
    scale = 32.0 / size
    picture = blank(size, size)
    samples = SUPERSAMPLES * SUPERSAMPLES
    for py in range(size):
        for px in range(size):
            total = [0, 0, 0, 0]
            for sy in range(SUPERSAMPLES):
                for sx in range(SUPERSAMPLES):
                    rgba = icon_colour((px + (sx + 0.5) / SUPERSAMPLES) * scale,
                                       (py + (sy + 0.5) / SUPERSAMPLES) * scale)
                    for i in range(3):
                        total[i] += rgba[i] * rgba[3]
                    total[3] += rgba[3]
            if total[3]:
                picture[py][px] = (*(int(round(t / total[3])) for t in total[:3]), int(round(total[3] / samples)))
    return png(picture)


def write(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name, data in files:
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


def main():
    here = os.path.dirname(__file__)
    assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets")
    icons = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "desktop", "icons")
    write(assets, (("bubble.dds", bubble_dds()), ("special.png", special_png()), ("mask.bmp", mask_bmp())))
    write(icons, ((f"{size}.png", icon_png(size)) for size in ICON_SIZES))


if __name__ == "__main__":
    main()
