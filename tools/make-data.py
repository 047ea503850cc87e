#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
"""Draws the lamp pictures, the start sound and the icons.

Run from the repository root: python3 tools/make-data.py
Writes data/nesviti.bmp, data/sviti.bmp, data/start.wav and
resources/lumarek-N.png (N = 16, 22, 32, 48, 64, 128, 256), resources/lumarek.svg,
resources/lumarek.ico.
Only the standard library is used, and the output is the same on every run.
"""
import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LAMP = 105
SUPERSAMPLE = 4


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def smooth(edge0, edge1, x):
    t = clamp((x - edge0) / (edge1 - edge0))
    return t * t * (3 - 2 * t)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def rounded_box_distance(x, y, half, radius):
    """Signed distance to a centred rounded square (negative inside)."""
    qx = abs(x) - (half - radius)
    qy = abs(y) - (half - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def lamp_colour(x, y, lit):
    """Colour of one point of a lamp; x, y in pixels from the centre."""
    housing_dark, housing_light = (8, 8, 9), (34, 34, 37)
    background = (0, 0, 0)
    d_box = rounded_box_distance(x, y, 51.0, 13.0)
    # housing: black metal, a little lighter towards the top
    shade = smooth(50, -50, y) * 0.6
    colour = mix(housing_dark, housing_light, shade * 0.5)
    colour = mix(colour, background, smooth(-0.5, 0.5, d_box))
    r = math.hypot(x, y)
    lens_r, bezel_r = 36.0, 41.0
    if lit:
        # glow of the lit lens on the housing around the bezel
        glow = math.exp(-max(r - bezel_r, 0.0) / 6.0) * smooth(0.5, -0.5, d_box)
        colour = mix(colour, (255, 40, 20), 0.55 * glow)
    # bezel ring with a soft bevel
    bezel = (70, 70, 74) if y < 0 else (40, 40, 43)
    colour = mix(colour, bezel, smooth(bezel_r + 0.5, bezel_r - 0.5, r))
    # lens
    t = clamp(r / lens_r)
    if lit:
        lens = mix((255, 235, 200), (255, 50, 25), smooth(0.0, 0.45, t))
        lens = mix(lens, (190, 0, 0), smooth(0.55, 1.0, t))
    else:
        lens = mix((92, 14, 12), (48, 5, 5), smooth(0.0, 1.0, t))
    # fresnel rings of the lens glass
    ring = 0.5 + 0.5 * math.cos(r * 1.1)
    lens = mix(lens, (0, 0, 0), 0.06 * ring)
    # specular highlight, upper left
    hl = math.exp(-((x + 13) ** 2 + (y + 15) ** 2) / 90.0)
    lens = mix(lens, (255, 255, 255), (0.35 if lit else 0.22) * hl)
    colour = mix(colour, lens, smooth(lens_r + 0.5, lens_r - 0.5, r))
    return colour


def render(size, colour_at):
    """Supersampled picture as rows of (r, g, b), top row first."""
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    c = colour_at(px + (sx + 0.5) / n, py + (sy + 0.5) / n)
                    for i in range(3):
                        acc[i] += c[i]
            row.append(tuple(int(round(clamp(a / (n * n), 0, 255))) for a in acc))
        rows.append(row)
    return rows


def write_bmp24(path, rows):
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        pixels += line
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def write_wav16(path, samples, rate):
    data = b"".join(struct.pack("<h", int(round(clamp(s, -1, 1) * 32767))) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def start_sound(rate=44100, seconds=1.2):
    """A bright horn: a G5 with its harmonics, a sharp onset, a short tail."""
    f0 = 784.0
    harmonics = [(1, 1.0), (2, 0.55), (3, 0.35), (4, 0.2), (5, 0.12), (6, 0.07)]
    out = []
    total = int(rate * seconds)
    for i in range(total):
        t = i / rate
        attack = clamp(t / 0.004)
        release = 1.0 if t < 0.9 else math.exp(-(t - 0.9) / 0.07)
        fade = clamp((seconds - t) / 0.01)
        v = sum(a * math.sin(2 * math.pi * f0 * k * t) for k, a in harmonics)
        out.append(v * attack * release * fade)
    peak = max(abs(v) for v in out)
    return [0.89 * v / peak for v in out]


# The icon is a small start light: a black housing with five lamps, three lit.
ICON_PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def icon_colour(x, y, size):
    s = size / 32.0
    x, y = x / s, y / s  # design space 32 x 32
    if rounded_box_distance(x - 16, y - 16, 15.5, 4) > 0:
        return None
    colour = (0, 0, 0)
    if y < 6:
        colour = (128, 128, 128)  # visor
    for i in range(5):
        cx, cy = 4.4 + i * 5.8, 18.0
        r = math.hypot(x - cx, y - cy)
        if r < 2.5:
            lit = i < 3
            colour = (255, 0, 0) if lit else (128, 0, 0)
            if lit and r < 1.1 and size > 32:
                colour = (255, 255, 0)
    if 26 < y < 28 and 6 < x < 26:
        colour = (255, 255, 0) if 14 < x < 18 else (128, 128, 128)  # the LED strip
    return colour


ICON_SIZES = (16, 22, 32, 48, 64, 128, 256)


def icon_svg():
    """The same drawing as icon_colour, as a scalable icon."""
    lamps = []
    for i in range(5):
        cx = round(4.4 + i * 5.8, 1)
        fill = "#ff0000" if i < 3 else "#800000"
        lamps.append(f'  <circle cx="{cx}" cy="18" r="2.5" fill="{fill}"/>')
        if i < 3:
            lamps.append(f'  <circle cx="{cx}" cy="18" r="1.1" fill="#ffff00"/>')
    return "\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        "<!-- SPDX-FileCopyrightText: 2026 The Lumarek developers -->",
        "<!-- SPDX-License-Identifier: MIT -->",
        "<!-- Drawn by tools/make-data.py -->",
        '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">',
        '  <clipPath id="housing"><rect x="0.5" y="0.5" width="31" height="31" rx="4"/></clipPath>',
        '  <rect x="0.5" y="0.5" width="31" height="31" rx="4" fill="#000000"/>',
        '  <rect x="0" y="0" width="32" height="6" fill="#808080" clip-path="url(#housing)"/>',
        *lamps,
        '  <rect x="6" y="26" width="20" height="2" fill="#808080"/>',
        '  <rect x="14" y="26" width="4" height="2" fill="#ffff00"/>',
        "</svg>",
        "",
    ])


def render_icon(size):
    rows = []
    n = 1 if size == 32 else SUPERSAMPLE  # 32 is the 16-colour one
    for py in range(size):
        row = []
        for px in range(size):
            acc, hits = [0.0] * 3, 0
            for sy in range(n):
                for sx in range(n):
                    c = icon_colour(px + (sx + 0.5) / n, py + (sy + 0.5) / n, size)
                    if c is not None:
                        hits += 1
                        for i in range(3):
                            acc[i] += c[i]
            if hits == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(a / hits)) for a in acc) + (int(round(255 * hits / (n * n))),))
        rows.append(row)
    return rows


def png_chunk(tag, data):
    return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)


def png_bytes(rows):
    height, width = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for px in row:
            raw += bytes(px)
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b"")


def png16_bytes(rows):
    """32 x 32 in 16 colours: a 4-bit palette PNG with index 0 as transparent."""
    height, width = len(rows), len(rows[0])
    # slot 0 is transparent and the last slot opaque black; white is not used
    palette = [(0, 0, 0)] + [c for c in ICON_PALETTE if c not in ((0, 0, 0), (255, 255, 255))] + [(0, 0, 0)]
    index = {c: i for i, c in enumerate(palette)}
    index[(0, 0, 0)] = len(palette) - 1
    raw = bytearray()
    for row in rows:
        raw.append(0)
        line = [0 if px[3] == 0 else index[px[:3]] for px in row]
        for i in range(0, width, 2):
            raw.append((line[i] << 4) | line[i + 1])
    ihdr = struct.pack(">IIBBBBB", width, height, 4, 3, 0, 0, 0)
    plte = b"".join(bytes(c) for c in palette)
    trns = bytes([0])
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"PLTE", plte) + png_chunk(b"tRNS", trns)
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))


def write_ico(path, images):
    """Windows icon holding PNG images (Vista and later read these)."""
    header = struct.pack("<HHH", 0, 1, len(images))
    entries, blobs = b"", b""
    offset = 6 + 16 * len(images)
    for size, blob in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset + len(blobs))
        blobs += blob
    with open(path, "wb") as f:
        f.write(header + entries + blobs)


def main():
    data = os.path.join(ROOT, "data")
    res = os.path.join(ROOT, "resources")
    os.makedirs(data, exist_ok=True)
    os.makedirs(res, exist_ok=True)
    half = LAMP / 2.0
    for name, lit in (("nesviti.bmp", False), ("sviti.bmp", True)):
        write_bmp24(os.path.join(data, name), render(LAMP, lambda x, y, lit=lit: lamp_colour(x - half, y - half, lit)))
    write_wav16(os.path.join(data, "start.wav"), start_sound(), 44100)
    icons = {size: (png16_bytes if size == 32 else png_bytes)(render_icon(size)) for size in ICON_SIZES}
    for size, blob in icons.items():
        with open(os.path.join(res, f"lumarek-{size}.png"), "wb") as f:
            f.write(blob)
    with open(os.path.join(res, "lumarek.svg"), "w", encoding="utf-8", newline="\n") as f:
        f.write(icon_svg())
    write_ico(os.path.join(res, "lumarek.ico"), [(32, icons[32]), (128, icons[128])])


if __name__ == "__main__":
    main()
