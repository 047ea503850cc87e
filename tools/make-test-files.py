#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
"""Write a matrix of good and broken BMP/WAV files for loader tests.

Usage: python3 tools/make-test-files.py OUTDIR

Every file is listed in OUTDIR/manifest.tsv as name, kind, expect, note and,
for a picture that loads, the pixels it must show: "x,y=rrggbb" separated by
spaces, x and y counted from the top-left corner.
OUTDIR/conversions/ holds the table of sounds for the converter's test, each
NAME.wav with NAME.ref beside it: the same sound converted once by sox
(`rate -v`, and `remix` to the program's stereo mix) to 44100 Hz stereo,
raw 32-bit floats; conversions/table.tsv lists
them as name, kind, rate, channels, frames. sox also encodes the A-law, mu-law
and ADPCM files of several channels.
Output is deterministic: no timestamps, no randomness (sox runs with -R -D).
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import zlib

# ---------------------------------------------------------------- picture

BLACK, RED, GREEN = (0, 0, 0), (255, 0, 0), (0, 255, 0)
GREYS = [(g * 36, g * 36, g * 36) for g in range(8)]
PALETTE = [BLACK, RED, GREEN] + GREYS[1:]      # 10 colours, fits 4 bits


def picture(w, h, bar=True):
    """Rows top-down of palette indices: red disc, green marker top-left
    (catches flipped images), and a pixel-by-pixel grey bar at the bottom
    (forces RLE literal runs)."""
    cx, cy, r = (w - 1) / 2, (h - 1) / 2, min(w, h) * 0.4
    m = max(2, min(w, h) // 8)
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            if bar and y >= h - 6:
                g = (x * 3 + y) % 8
                row.append(0 if g == 0 else 2 + g)
            elif 2 <= x < 2 + m and 2 <= y < 2 + m:
                row.append(2)
            elif (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                row.append(1)
            else:
                row.append(0)
        rows.append(row)
    return rows


def rgba_rows(idx_rows, alpha=False):
    out = []
    for row in idx_rows:
        out.append([PALETTE[i] + ((0 if i == 0 else 255) if alpha else 255,)
                    for i in row])
    return out


# ---------------------------------------------------------------- BMP

def pad4(b):
    return b + b"\0" * (-len(b) % 4)


def pack_rows(rows, bpp, encode):
    """One padded line per row, same order as given; callers flip."""
    lines = []
    for row in rows:
        if bpp < 8:
            per = 8 // bpp
            line = bytearray()
            for i in range(0, len(row), per):
                v = 0
                for j in range(per):
                    p = row[i + j] if i + j < len(row) else 0
                    v = (v << bpp) | p
                line.append(v)
            lines.append(pad4(bytes(line)))
        else:
            lines.append(pad4(b"".join(encode(p) for p in row)))
    return lines


def enc24(p):
    return bytes((p[2], p[1], p[0]))


def enc32_noalpha(p):
    return bytes((p[2], p[1], p[0], 0))


def enc32_alpha(p):
    return bytes((p[2], p[1], p[0], p[3]))


def enc555(p):
    return struct.pack("<H", (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3)


def enc565(p):
    return struct.pack("<H", (p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3)


def info_header(w, h, bpp, comp=0, size_image=0, clr_used=0, planes=1,
                hsize=40, masks=None):
    hdr = struct.pack("<IiiHHIIiiII", hsize, w, h, planes, bpp, comp,
                      size_image, 2835, 2835, clr_used, 0)
    if hsize >= 108:
        hdr += struct.pack("<4I", *(masks or (0, 0, 0, 0)))
        hdr += struct.pack("<I", 0x73524742)           # 'sRGB'
        hdr += b"\0" * 36 + b"\0" * 12                 # endpoints, gamma
    if hsize >= 124:
        hdr += struct.pack("<IIII", 4, 0, 0, 0)        # LCS_GM_IMAGES
    return hdr


def bmp_file(header, palette_bytes, pixels, off_bits=None, magic=b"BM",
             size_field=None):
    off = 14 + len(header) + len(palette_bytes) if off_bits is None else off_bits
    total = 14 + len(header) + len(palette_bytes) + len(pixels)
    fh = magic + struct.pack("<IHHI", total if size_field is None else size_field,
                             0, 0, off)
    return fh + header + palette_bytes + pixels


def palette_bytes(n, quad=True):
    cols = (PALETTE + [BLACK] * n)[:n]
    if quad:
        return b"".join(bytes((b, g, r, 0)) for r, g, b in cols)
    return b"".join(bytes((b, g, r)) for r, g, b in cols)


def bmp_rgb(w, h, bpp, encode, alpha=False, size0=False, top_down=False,
            hsize=40, comp=0, masks=None, extra_masks=b""):
    rows = rgba_rows(picture(w, h), alpha)
    lines = pack_rows(rows, bpp, encode)
    if not top_down:
        lines.reverse()
    pix = b"".join(lines)
    hdr = info_header(w, -h if top_down else h, bpp, comp,
                      0 if size0 else len(pix), hsize=hsize, masks=masks)
    return bmp_file(hdr, extra_masks, pix)


def bmp_indexed(w, h, bpp, rows=None, clr_used=0, pal_n=None):
    rows = rows or picture(w, h, bar=bpp > 1)
    if bpp == 1:
        rows = [[min(i, 1) for i in r] for r in rows]      # marker goes red
    pix = b"".join(reversed(pack_rows(rows, bpp, None if bpp < 8 else
                                      lambda i: bytes((i,)))))
    n = pal_n or (1 << bpp)
    hdr = info_header(w, h, bpp, 0, len(pix), clr_used)
    return bmp_file(hdr, palette_bytes(n), pix)


def bmp_core(w, h, bpp):
    """OS/2 1.x: 12-byte header, 16-bit dims, 3-byte palette entries."""
    idx = picture(w, h)
    if bpp == 8:
        pix = b"".join(reversed(pack_rows(idx, 8, lambda i: bytes((i,)))))
        pal = palette_bytes(256, quad=False)
    else:
        pix = b"".join(reversed(pack_rows(rgba_rows(idx), 24, enc24)))
        pal = b""
    hdr = struct.pack("<IHHHH", 12, w, h, 1, bpp)
    return bmp_file(hdr, pal, pix)


def rle_runs(row):
    """Split a row into (value, count) runs."""
    runs = []
    for p in row:
        if runs and runs[-1][0] == p:
            runs[-1][1] += 1
        else:
            runs.append([p, 1])
    return runs


def rle_encode(rows, bpp):
    """RLE8/RLE4 stream, bottom-up. Repeats become encoded runs; stretches of
    single pixels go out in absolute mode (>= 3 pixels, word aligned)."""
    out = bytearray()
    for row in reversed(rows):
        runs = rle_runs(row)
        i = 0
        while i < len(runs):
            lit = []
            j = i
            while j < len(runs) and runs[j][1] == 1 and len(lit) < 255:
                lit.append(runs[j][0])
                j += 1
            if len(lit) >= 3:
                out += bytes((0, len(lit)))
                if bpp == 8:
                    data = bytes(lit)
                else:
                    lit2 = lit + [0] * (len(lit) % 2)
                    data = bytes(lit2[k] << 4 | lit2[k + 1]
                                 for k in range(0, len(lit2), 2))
                out += data + b"\0" * (len(data) % 2)
                i = j
                continue
            val, cnt = runs[i]
            while cnt > 0:
                n = min(cnt, 255)
                out += bytes((n, val if bpp == 8 else val << 4 | val))
                cnt -= n
            i += 1
        out += b"\0\0"                                 # end of line
    out += b"\0\1"                                     # end of bitmap
    return bytes(out)


def bmp_rle(w, h, bpp):
    pix = rle_encode(picture(w, h), bpp)
    hdr = info_header(w, h, bpp, 1 if bpp == 8 else 2, len(pix))
    return bmp_file(hdr, palette_bytes(1 << bpp), pix)


def set_u32(b, off, v, fmt="<I"):
    b = bytearray(b)
    struct.pack_into(fmt, b, off, v)
    return bytes(b)


def probes(w, h, bar=True, mono=False):
    """Where picture(w, h) must show which colour: the green marker (red in
    1-bit), the red disc, the black corners and a pixel of the grey bar."""
    rows = picture(w, h, bar=bar)
    if mono:
        rows = [[min(i, 1) for i in r] for r in rows]
    points = [(3, 3), (w // 2, h // 2), (0, 0), (w - 1, 0)]
    # Two grey pixels of the bar, one in the bottom row.
    for y in (h - 1, h - 3):
        points.append(next((x, y) for x in range(w // 3, w) if not bar or rows[y][x] > 2))
    return " ".join("%d,%d=%02x%02x%02x" % ((x, y) + PALETTE[rows[y][x]])
                    for x, y in points)


def bmp_two_halves(w, h, top, bottom, core=False):
    """24-bit, the top half one colour and the bottom half another (or the
    left and right halves when it is one row high)."""
    if h == 1:
        rows = [[top if x < w // 2 else bottom for x in range(w)]]
    else:
        rows = [[top if y < h // 2 else bottom] * w for y in range(h)]
    pix = b"".join(reversed(pack_rows(rows, 24, enc24)))
    if core:
        hdr = struct.pack("<IHHHH", 12, w, h, 1, 24)
    else:
        hdr = info_header(w, h, 24, 0, len(pix))
    return bmp_file(hdr, b"", pix)


def bmp_table_overlap(w, h, bpp, comp, table, clr_used=0, rows=None):
    """Pixels that start right after `table`, where the headers promise a
    longer colour table or masks that are not there."""
    rows = rows or picture(w, h, bar=False)
    if bpp <= 8:
        pix = b"".join(reversed(pack_rows(rows, bpp, None if bpp < 8 else
                                          lambda i: bytes((i,)))))
    else:
        enc = enc565 if bpp == 16 else enc32_noalpha
        pix = b"".join(reversed(pack_rows(rgba_rows(rows), bpp, enc)))
    if comp == 1:
        pix = rle_encode(rows, 8)
    hdr = info_header(w, h, bpp, comp, len(pix), clr_used)
    return bmp_file(hdr, table, pix)


# ---------------------------------------------------------------- PNG

def png_file(w=16, h=16):
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + \
            struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    raw = b"".join(b"\0" + bytes(v for i in r for v in PALETTE[i])
                   for r in picture(w, h, bar=False))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


MP3ISH = b"ID3\x03\x00\x00\x00\x00\x00\x0a" + b"\0" * 10 + \
    bytes((0xff, 0xfb, 0x90, 0x64)) + bytes((i * 37) & 0xff for i in range(400))

# ---------------------------------------------------------------- WAV


def tone(rate, secs=0.3, freq=880.0, amp=0.4, channels=1):
    """Float samples in [-1, 1], interleaved, short fade to avoid clicks."""
    n = int(rate * secs)
    fade = max(1, int(rate * 0.01))
    out = []
    for i in range(n):
        env = min(1.0, i / fade, (n - 1 - i) / fade)
        v = amp * env * math.sin(2 * math.pi * freq * i / rate)
        for c in range(channels):
            out.append(v if c == 0 else v * 0.7)
    return out


def to16(samples):
    return [max(-32768, min(32767, int(round(s * 32767)))) for s in samples]


def chunk(cid, data):
    return cid + struct.pack("<I", len(data)) + data + b"\0" * (len(data) % 2)


def fmt_pcm(tag, ch, rate, bits, extra=None):
    align = ch * bits // 8
    body = struct.pack("<HHIIHH", tag, ch, rate, rate * align, align, bits)
    if extra is not None:
        body += struct.pack("<H", len(extra)) + extra
    return chunk(b"fmt ", body)


def riff(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def pcm_bytes(samples, bits):
    if bits == 8:
        return bytes(max(0, min(255, int(round(s * 127)) + 128)) for s in samples)
    if bits == 16:
        return struct.pack("<%dh" % len(samples), *to16(samples))
    if bits == 24:
        out = bytearray()
        for s in samples:
            v = max(-8388608, min(8388607, int(round(s * 8388607))))
            out += struct.pack("<i", v)[:3]
        return bytes(out)
    if bits == 32:
        return struct.pack("<%di" % len(samples),
                           *(max(-2**31, min(2**31 - 1, int(round(s * (2**31 - 1)))))
                             for s in samples))
    raise ValueError(bits)


def wav_pcm(ch, rate, bits, before=(), after=()):
    s = tone(rate, channels=ch)
    return riff(fmt_pcm(1, ch, rate, bits), *before,
                chunk(b"data", pcm_bytes(s, bits)), *after)


def wav_float():
    s = tone(44100)
    data = struct.pack("<%df" % len(s), *s)
    return riff(fmt_pcm(3, 1, 44100, 32, b""),
                chunk(b"fact", struct.pack("<I", len(s))), chunk(b"data", data))


def ulaw_byte(v):
    """G.711 mu-law of one 16-bit sample."""
    sign = 0x80 if v < 0 else 0
    v = min(abs(v), 32635) + 0x84
    exp = 7
    while exp > 0 and not v & (0x4000 >> (7 - exp)):
        exp -= 1
    return ~(sign | exp << 4 | (v >> (exp + 3)) & 0x0F) & 0xFF


def alaw_byte(v):
    """G.711 A-law of one 16-bit sample."""
    v >>= 3
    mask = 0xD5 if v >= 0 else 0x55
    if v < 0:
        v = -v - 1
    seg = next((i for i, end in enumerate((0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF))
                if v <= end), 8)
    if seg == 8:
        return 0x7F ^ mask
    return (seg << 4 | (v >> (1 if seg < 2 else seg)) & 0x0F) ^ mask


def wav_g711(tag, encode):
    s = to16(tone(8000))
    return riff(fmt_pcm(tag, 1, 8000, 8, b""),
                chunk(b"fact", struct.pack("<I", len(s))),
                chunk(b"data", bytes(encode(v) for v in s)))


def wav_extensible():
    s = tone(44100, channels=2)
    guid_pcm = bytes.fromhex("0100000000001000800000aa00389b71")
    ext = struct.pack("<HI", 16, 3) + guid_pcm          # front left + right
    return riff(fmt_pcm(0xFFFE, 2, 44100, 16, ext),
                chunk(b"data", pcm_bytes(s, 16)))


MS_COEFS = [(256, 0), (512, -256), (0, 0), (192, 64), (240, 0), (460, -208),
            (392, -232)]
MS_ADAPT = [230, 230, 230, 230, 307, 409, 512, 614,
            768, 614, 512, 409, 307, 230, 230, 230]


def ms_block(s, pred):
    """Encode one mono block with predictor `pred`; returns (bytes, sq err)."""
    c1, c2 = MS_COEFS[pred]
    s2, s1 = s[0], s[1]
    delta = max(16, abs(s[2] - s[1]) // 2) if len(s) > 2 else 16
    hdr = struct.pack("<Bhhh", pred, delta, s1, s2)
    nibbles, err = [], 0
    for x in s[2:]:
        p = (s1 * c1 + s2 * c2) >> 8
        n = int(round((x - p) / delta))
        n = max(-8, min(7, n))
        v = max(-32768, min(32767, p + n * delta))
        err += (x - v) ** 2
        nibbles.append(n & 15)
        s2, s1 = s1, v
        delta = max(16, (MS_ADAPT[n & 15] * delta) >> 8)
    if len(nibbles) % 2:
        nibbles.append(0)
    data = bytes(nibbles[i] << 4 | nibbles[i + 1]
                 for i in range(0, len(nibbles), 2))
    return hdr + data, err


def ms_interleaved(blocks, count):
    """One block of several channels from each channel's own (as ms_block
    gives them): the headers' fields side by side, then the nibbles in
    turn, high nibble first."""
    ch = len(blocks)
    out = b"".join(b[:1] for b in blocks)
    for field in ((1, 3), (3, 5), (5, 7)):
        out += b"".join(b[field[0]:field[1]] for b in blocks)
    nibbles = [[n for byte in b[7:] for n in (byte >> 4, byte & 15)][:count] for b in blocks]
    turns = [nibbles[i % ch][i // ch] for i in range(count * ch)]
    if len(turns) % 2:
        turns.append(0)
    return out + bytes(turns[i] << 4 | turns[i + 1] for i in range(0, len(turns), 2))


def wav_ms_adpcm(rate=22050, align=512, ch=1):
    spb = (align - 7 * ch) * 2 // ch + 2
    s = to16(tone(rate, channels=ch))
    n = len(s) // ch
    s += [0] * (-n % spb * ch)                         # whole blocks only
    blocks = b""
    for i in range(0, len(s) // ch, spb):
        own = []
        for c in range(ch):
            blk = s[i * ch + c:(i + spb) * ch:ch]
            own.append(min((ms_block(blk, p) for p in range(7)),
                           key=lambda t: t[1])[0])
        blocks += own[0] if ch == 1 else ms_interleaved(own, spb - 2)
    ext = struct.pack("<HH", spb, 7) + b"".join(struct.pack("<hh", *c)
                                                for c in MS_COEFS)
    fmt = struct.pack("<HHIIHHH", 2, ch, rate, rate * align // spb, align, 4,
                      len(ext)) + ext
    return riff(chunk(b"fmt ", fmt), chunk(b"fact", struct.pack("<I", n)),
                chunk(b"data", blocks))


IMA_STEPS = [
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41,
    45, 50, 55, 60, 66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190,
    209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724,
    796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272,
    2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132,
    7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500,
    20350, 22385, 24623, 27086, 29794, 32767]
IMA_INDEX = [-1, -1, -1, -1, 2, 4, 6, 8]


def ima_channel_block(blk, index):
    """One channel's part of a block: its header, its nibbles, its index."""
    pred = blk[0]                                      # header carries sample 0
    header = struct.pack("<hBB", pred, index, 0)
    nib = []
    for x in blk[1:]:
        step = IMA_STEPS[index]
        diff = x - pred
        code = 8 if diff < 0 else 0
        diff = abs(diff)
        rec = step >> 3
        for bit, part in ((4, step), (2, step >> 1), (1, step >> 2)):
            if diff >= part:
                code |= bit
                diff -= part
                rec += part
        pred = max(-32768, min(32767, pred - rec if code & 8 else pred + rec))
        index = max(0, min(88, index + IMA_INDEX[code & 7]))
        nib.append(code)
    return header, bytes(nib[i] | nib[i + 1] << 4 for i in range(0, len(nib), 2)), index


def wav_ima_adpcm(rate=22050, align=512, ch=1):
    align = align // (4 * ch) * 4 * ch                 # whole turns of four bytes a channel
    spb = (align - 4 * ch) * 2 // ch + 1
    s = to16(tone(rate, channels=ch))
    n = len(s) // ch
    s += [0] * (-n % spb * ch)
    out, index = bytearray(), [0] * ch
    for b in range(0, len(s) // ch, spb):
        parts = []
        for c in range(ch):
            header, data, index[c] = ima_channel_block(s[b * ch + c:(b + spb) * ch:ch], index[c])
            parts.append((header, data))
        out += b"".join(h for h, _ in parts)
        for at in range(0, len(parts[0][1]), 4):       # four bytes a channel in turn
            out += b"".join(d[at:at + 4] for _, d in parts)
    fmt = struct.pack("<HHIIHHHH", 0x11, ch, rate, rate * align // spb, align,
                      4, 2, spb)
    return riff(chunk(b"fmt ", fmt), chunk(b"fact", struct.pack("<I", n)),
                chunk(b"data", bytes(out)))


def list_info():
    def sub(cid, text):
        return chunk(cid, text.encode() + b"\0")
    return chunk(b"LIST", b"INFO" + sub(b"INAM", "Start beep")
                 + sub(b"ISFT", "make-test-files"))


def cue_and_label():
    cue = chunk(b"cue ", struct.pack("<I", 1) +
                struct.pack("<II4sIII", 1, 0, b"data", 0, 0, 0))
    labl = chunk(b"LIST", b"adtl" + chunk(b"labl", struct.pack("<I", 1)
                                          + b"go\0"))
    return cue, labl


def write_long_wav(path, minutes=10, rate=22050):
    """Beep every second; one second is built once and repeated."""
    sec = []
    for i in range(rate):
        t = i / rate
        env = 0.0 if t >= 0.5 else min(1.0, t / 0.01, (0.5 - t) / 0.01)
        sec.append(0.3 * env * math.sin(2 * math.pi * 660 * t))   # whole cycles
    block = pcm_bytes(sec, 16)
    count = minutes * 60
    size = len(block) * count
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 24 + 8 + size) + b"WAVE")
        f.write(fmt_pcm(1, 1, rate, 16))
        f.write(b"data" + struct.pack("<I", size))
        for _ in range(count):
            f.write(block)


def sox(*args):
    subprocess.run(["sox", "-R", "-D", "-V1", *args], check=True)


def sox_encoded(path, encoding, samples, ch, rate):
    """A WAV of `encoding` (a sox -e name), encoded by sox from 16-bit PCM."""
    source = path + ".source.wav"
    with open(source, "wb") as f:
        f.write(riff(fmt_pcm(1, ch, rate, 16), chunk(b"data", pcm_bytes(samples, 16))))
    sox(source, "-e", encoding, path)
    os.remove(source)
    with open(path, "rb") as f:
        return f.read()




# ---------------------------------------------------------------- conversions

# kind, bits, rate, channels, seconds: every kind of sample, rates from 1 kHz
# to 192 kHz (with odd ones whose ratio to 44100 has thousands of steps),
# 1 to 8 channels, 20 ms to 10 s.
CONVERSIONS = [
    ("pcm", 8, 8000, 1, 0.5), ("pcm", 8, 22050, 2, 0.02), ("pcm", 8, 11025, 1, 1.0),
    ("pcm", 8, 1000, 1, 3.0),
    ("pcm", 16, 44100, 1, 0.3), ("pcm", 16, 48000, 2, 1.0), ("pcm", 16, 16000, 1, 0.02),
    ("pcm", 16, 96000, 6, 0.5), ("pcm", 16, 32000, 8, 0.2), ("pcm", 16, 22050, 2, 10.0),
    ("pcm", 16, 12345, 2, 0.5), ("pcm", 16, 44100, 2, 10.0), ("pcm", 16, 11127, 1, 0.3),
    ("pcm", 16, 8000, 3, 0.3),
    ("pcm", 24, 96000, 2, 0.5), ("pcm", 24, 88200, 1, 0.3), ("pcm", 24, 48000, 6, 0.2),
    ("pcm", 32, 44100, 2, 0.3), ("pcm", 32, 192000, 1, 0.1), ("pcm", 32, 8000, 8, 0.5),
    ("float", 32, 44100, 1, 0.3), ("float", 32, 48000, 8, 0.3), ("float", 32, 22050, 2, 2.0),
    ("float", 32, 48000, 1, 10.0),
    ("float", 64, 48000, 1, 0.3), ("float", 64, 96000, 2, 0.2),
    ("a-law", 8, 8000, 1, 1.0), ("a-law", 8, 16000, 2, 0.3),
    ("u-law", 8, 8000, 1, 1.0), ("u-law", 8, 44100, 6, 0.2),
    ("ima-adpcm", 4, 22050, 1, 1.44), ("ima-adpcm", 4, 44100, 2, 0.5), ("ima-adpcm", 4, 8000, 1, 0.02),
    ("ima-adpcm", 4, 16000, 3, 0.3), ("ima-adpcm", 4, 48000, 8, 0.3), ("ima-adpcm", 4, 11025, 6, 10.0),
    ("ms-adpcm", 4, 22050, 1, 0.5), ("ms-adpcm", 4, 44100, 2, 0.3), ("ms-adpcm", 4, 8000, 3, 0.2),
    ("ms-adpcm", 4, 32000, 8, 0.3), ("ms-adpcm", 4, 16000, 6, 0.5), ("ms-adpcm", 4, 22050, 2, 10.0),
    # Files as writers leave them: the last block or frame cut short, the
    # data chunk's size left at 0xFFFFFFFF or running past a cut file's end.
    ("ima-adpcm", 4, 22050, 2, 0.5, "cut"), ("ima-adpcm", 4, 16000, 3, 0.3, "cut"),
    ("ima-adpcm", 4, 22050, 1, 0.3, "ffff"),
    ("ms-adpcm", 4, 22050, 2, 0.5, "cut"), ("ms-adpcm", 4, 8000, 3, 0.2, "cut"),
    ("ms-adpcm", 4, 44100, 1, 0.3, "ffff"),
    ("pcm", 16, 44100, 1, 0.3, "odd"), ("pcm", 16, 48000, 2, 0.3, "odd"), ("pcm", 24, 48000, 2, 0.3, "cut"),
    ("pcm", 16, 22050, 2, 0.5, "ffff"), ("float", 32, 48000, 2, 0.3, "cut"),
    # An extensible header's channel mask: 5.1 with side surrounds, front
    # pair, centre and back centre, and a 3.1 of front pair, centre and LFE.
    ("pcm", 16, 48000, 6, 0.3, "mask60f"), ("pcm", 16, 44100, 4, 0.3, "mask107"),
    ("pcm", 24, 32000, 4, 0.2, "maskf"),
]


# The speakers of a channel mask, and the stereo mix the program makes of
# them: the front pair at full level to its side, a centre (or a channel the
# mask does not name) to both sides and the other speakers to theirs at
# -3 dB, the LFE left out, all over the larger side's sum when above 1.
LEFT = 0x1 | 0x10 | 0x40 | 0x200 | 0x1000 | 0x8000
RIGHT = 0x2 | 0x20 | 0x80 | 0x400 | 0x4000 | 0x20000
FRONT_PAIR = 0x1 | 0x2 | 0x40 | 0x80
USUAL_LAYOUT = {2: 0x3, 3: 0x7, 4: 0x33, 5: 0x37, 6: 0x3F, 7: 0x70F}


def stereo_weights(ch, mask=0):
    mask = mask or USUAL_LAYOUT.get(ch, 0x63F)
    a = math.sqrt(0.5)
    weights = []
    for _ in range(ch):
        speaker = mask & -mask
        mask &= mask - 1
        level = 1.0 if speaker & FRONT_PAIR else a
        if speaker == 0x8:
            weights.append((0.0, 0.0))
        elif speaker & LEFT:
            weights.append((level, 0.0))
        elif speaker & RIGHT:
            weights.append((0.0, level))
        else:
            weights.append((a, a))
    scale = 1 / max(1.0, sum(w[0] for w in weights), sum(w[1] for w in weights))
    return [(l * scale, r * scale) for l, r in weights]


def remix(ch, mask=0):
    """sox's effect for that mix, or nothing for one or two channels."""
    if ch <= 2 and not mask:
        return []
    weights = stereo_weights(ch, mask)
    sides = [",".join("%dv%.12f" % (c + 1, w[side]) for c, w in enumerate(weights) if w[side]) or "0"
             for side in (0, 1)]
    return ["remix", "-m"] + sides


def data_chunk_at(data):
    at = 12
    while data[at:at + 4] != b"data":
        at += 8 + struct.unpack_from("<I", data, at + 4)[0]
        at += at & 1
    return at


def samples_of(data):
    at = data_chunk_at(data)
    return data[at + 8:at + 8 + struct.unpack_from("<I", data, at + 4)[0]]


def with_samples(data, body):
    """The file with other samples, its sizes to match."""
    at = data_chunk_at(data)
    out = data[:at] + chunk(b"data", body)
    return set_u32(out, 4, len(out) - 8)


def shaped(data, shape):
    """The file as a careless writer leaves it (see CONVERSIONS)."""
    at = data_chunk_at(data)
    size = struct.unpack_from("<I", data, at + 4)[0]
    if shape == "ffff":
        return set_u32(data, at + 4, 0xFFFFFFFF)
    if shape == "odd":                                 # one byte of the last frame gone, with its pad byte
        return with_samples(data, samples_of(data)[:-1])
    align = struct.unpack_from("<H", data, 32)[0]      # cut: a partial last block, the size left as it was
    return data[:at + 8 + size - align // 2 - 1]


def conversion_sound(rate, ch, secs):
    """Tones well inside the band both rates carry (one channel's own, one
    at 0.3 of the lower rate), with smooth fades; above 88.2 kHz one more
    tone that only the file's rate carries, for the converter to remove."""
    n = int(round(rate * secs))
    fade = min(n // 4, int(rate * 0.005))
    low = min(rate, 44100)
    high = 0.6 * 44100 if rate >= 88200 else None
    out = []
    w = 2 * math.pi / rate
    for i in range(n):
        env = 1.0
        if i < fade:
            env = 0.5 - 0.5 * math.cos(math.pi * i / fade)
        elif i >= n - fade:
            env = 0.5 - 0.5 * math.cos(math.pi * (n - 1 - i) / fade)
        common = 0.15 * math.sin(w * 0.3 * low * i)
        if high:
            common += 0.1 * math.sin(w * high * i)
        for c in range(ch):
            out.append(env * (0.3 * math.sin(w * min(440 + 110 * c, 0.25 * low) * i + c) + common))
    return out


def build_conversions(outdir):
    folder = os.path.join(outdir, "conversions")
    os.makedirs(folder, exist_ok=True)
    rows = []
    for kind, bits, rate, ch, secs, *shape in CONVERSIONS:
        name = "%s%d_%dhz_%dch_%gs" % (kind.replace("-", ""), bits, rate, ch, secs) + "".join("_" + s for s in shape)
        path = os.path.join(folder, name + ".wav")
        samples = conversion_sound(rate, ch, secs)
        mask = int(shape[0][4:], 16) if shape and shape[0].startswith("mask") else 0
        if mask:
            guid_pcm = bytes.fromhex("0100000000001000800000aa00389b71")
            ext = struct.pack("<HI", bits, mask) + guid_pcm
            data = riff(fmt_pcm(0xFFFE, ch, rate, bits, ext), chunk(b"data", pcm_bytes(samples, bits)))
            shape = []
        elif kind == "pcm":
            data = riff(fmt_pcm(1, ch, rate, bits), chunk(b"data", pcm_bytes(samples, bits)))
        elif kind == "float":
            code = "<%d%s" % (len(samples), "f" if bits == 32 else "d")
            data = riff(fmt_pcm(3, ch, rate, bits, b""), chunk(b"data", struct.pack(code, *samples)))
        else:
            data = sox_encoded(path, kind, samples, ch, rate)
        frames = len(samples) // ch
        if shape:
            data = shaped(data, shape[0])
            at = data_chunk_at(data)
            held = min(struct.unpack_from("<I", data, at + 4)[0], len(data) - at - 8)
            frames = held // (ch * bits // 8) if bits >= 8 else frames
        with open(path, "wb") as f:
            f.write(data)
        sox(path, "-t", "raw", "-e", "floating-point", "-b", "32", "-r", "44100", "-c", "2",
            os.path.join(folder, name + ".ref"), *remix(ch, mask), "rate", "-v")
        rows.append((name, kind, str(rate), str(ch), str(frames)))
    with open(os.path.join(folder, "table.tsv"), "w") as f:
        for r in rows:
            f.write("\t".join(r) + "\n")


# ---------------------------------------------------------------- matrix

def build(outdir):
    os.makedirs(outdir, exist_ok=True)
    entries = []

    def add(name, kind, expect, note, data, pixels=None):
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data)
        entries.append((name, kind, expect, note) + ((pixels,) if pixels else ()))

    def bmp_ok(name, note, data, pixels=None):
        add(name, "bmp", "ok", note, data, pixels or probes(W, H))

    def bmp_bad(name, note, data):
        add(name, "bmp", "error", note, data)

    W = H = 105
    b24 = bmp_rgb(W, H, 24, enc24)

    bmp_ok("bmp_1bit_palette.bmp", "1-bit, 2 colours", bmp_indexed(W, H, 1),
           probes(W, H, bar=False, mono=True))
    bmp_ok("bmp_4bit_palette.bmp", "4-bit, 16 colours", bmp_indexed(W, H, 4))
    bmp_ok("bmp_8bit_palette.bmp", "8-bit, 256 colours", bmp_indexed(W, H, 8))
    bmp_ok("bmp_16bit_555.bmp", "16-bit BI_RGB 5-5-5",
           bmp_rgb(W, H, 16, enc555))
    bmp_ok("bmp_16bit_565_bitfields.bmp", "16-bit BI_BITFIELDS 5-6-5",
           bmp_rgb(W, H, 16, enc565, comp=3,
                   extra_masks=struct.pack("<3I", 0xF800, 0x07E0, 0x001F)))
    bmp_ok("bmp_24bit.bmp", "24-bit BI_RGB", b24)
    bmp_ok("bmp_24bit_sizeimage0.bmp", "24-bit, biSizeImage 0",
           bmp_rgb(W, H, 24, enc24, size0=True))
    bmp_ok("bmp_32bit_noalpha.bmp", "32-bit BI_RGB, unused byte 0",
           bmp_rgb(W, H, 32, enc32_noalpha))
    bmp_ok("bmp_32bit_alpha_v5.bmp", "32-bit BI_BITFIELDS V5, alpha mask",
           bmp_rgb(W, H, 32, enc32_alpha, alpha=True, hsize=124, comp=3,
                   masks=(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)))
    bmp_ok("bmp_rle4.bmp", "RLE4 compressed", bmp_rle(W, H, 4))
    bmp_ok("bmp_rle8.bmp", "RLE8 compressed", bmp_rle(W, H, 8))
    bmp_ok("bmp_24bit_topdown.bmp", "24-bit, negative height",
           bmp_rgb(W, H, 24, enc24, top_down=True))
    bmp_ok("bmp_os2_24bit.bmp", "OS/2 1.x core header, 24-bit",
           bmp_core(W, H, 24))
    bmp_ok("bmp_os2_8bit.bmp", "OS/2 1.x core header, 8-bit RGB triples",
           bmp_core(W, H, 8))
    bmp_ok("bmp_v4_24bit.bmp", "V4 header, 24-bit",
           bmp_rgb(W, H, 24, enc24, hsize=108))
    bmp_ok("bmp_v5_24bit.bmp", "V5 header, 24-bit",
           bmp_rgb(W, H, 24, enc24, hsize=124))
    bmp_ok("bmp_24bit_200x150.bmp", "larger, 200x150",
           bmp_rgb(200, 150, 24, enc24), probes(200, 150))
    bmp_ok("bmp_24bit_40x30.bmp", "smaller, 40x30",
           bmp_rgb(40, 30, 24, enc24), probes(40, 30))
    nopad = bmp_rgb(W, H, 24, enc24, size0=True)[:-1]
    bmp_ok("bmp_24bit_last_row_unpadded.bmp", "last row lacks 1 pad byte",
           set_u32(nopad, 2, len(nopad)))

    # Colour tables and masks that fit before the pixels, beside the ones
    # that run into them below.
    plain = picture(W, H, bar=False)
    bmp_ok("bmp_8bit_3_colours_used.bmp", "8-bit, biClrUsed 3, bfOffBits 66",
           bmp_table_overlap(W, H, 8, 0, palette_bytes(3), clr_used=3),
           probes(W, H, bar=False))
    bmp_ok("bmp_1bit_200_colours_used.bmp", "1-bit, biClrUsed 200, all there",
           bmp_table_overlap(W, H, 1, 0, palette_bytes(200), clr_used=200,
                             rows=[[min(i, 1) for i in r] for r in plain]),
           probes(W, H, bar=False, mono=True))
    bmp_ok("bmp_32bit_bitfields_40.bmp", "32-bit BI_BITFIELDS, masks after a 40-byte header",
           bmp_table_overlap(W, H, 32, 3, struct.pack("<3I", 0xFF0000, 0xFF00, 0xFF)),
           probes(W, H, bar=False))
    # The system draws a picture with an alpha mask opaque, whatever its alpha.
    bmp_ok("bmp_32bit_alpha0_v4.bmp", "V4 BI_BITFIELDS with an alpha mask, alpha 0 everywhere",
           bmp_rgb(W, H, 32, enc32_noalpha, hsize=108, comp=3,
                   masks=(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)))
    # OS/2 1.x sizes are unsigned 16-bit numbers.
    bmp_ok("bmp_os2_32768_rows.bmp", "OS/2 1.x, 4 x 32768: green over red",
           bmp_two_halves(4, 32768, GREEN, RED, core=True),
           "0,0=00ff00 3,16383=00ff00 0,16384=ff0000 3,32767=ff0000")
    bmp_ok("bmp_os2_32768_wide.bmp", "OS/2 1.x, 32768 x 1: green then red",
           bmp_two_halves(32768, 1, GREEN, RED, core=True),
           "0,0=00ff00 16383,0=00ff00 16384,0=ff0000 32767,0=ff0000")

    bmp_bad("bmp_bad_empty.bmp", "0 bytes", b"")
    bmp_bad("bmp_bad_header_only.bmp", "54-byte header, no pixels", b24[:54])
    bmp_bad("bmp_bad_truncated_header.bmp", "cut at 20 bytes", b24[:20])
    bmp_bad("bmp_bad_truncated_pixels.bmp", "cut to half size",
            b24[:len(b24) // 2])
    bmp_bad("bmp_bad_magic.bmp", "magic XM", b"XM" + b24[2:])
    bmp_bad("bmp_bad_png_renamed.bmp", "PNG file", png_file())
    bmp_bad("bmp_bad_mp3_renamed.bmp", "ID3 tag and junk", MP3ISH)
    huge = bmp_file(info_header(100000, 100000, 24), b"", b"\x40" * 64)
    bmp_bad("bmp_bad_huge_dimensions.bmp", "100000x100000, 64 pixel bytes", huge)
    bmp_bad("bmp_bad_width0.bmp", "width 0", set_u32(b24, 18, 0, "<i"))
    bmp_bad("bmp_bad_height0.bmp", "height 0", set_u32(b24, 22, 0, "<i"))
    bmp_bad("bmp_bad_negative_width.bmp", "width -105",
            set_u32(b24, 18, -W, "<i"))
    rows = [[200 if i == 1 else i % 4 for i in r] for r in picture(W, H)]
    bmp_bad("bmp_bad_palette_index.bmp", "palette index out of range",
            bmp_indexed(W, H, 8, rows=rows, clr_used=4, pal_n=4))
    bmp_bad("bmp_bad_bitcount7.bmp", "biBitCount 7", set_u32(b24, 28, 7, "<H"))
    bmp_bad("bmp_bad_planes2.bmp", "biPlanes 2", set_u32(b24, 26, 2, "<H"))
    junk = bytes((i * 73 + 11) & 0xff for i in range(2000))
    bmp_bad("bmp_bad_jpeg_compression.bmp", "compression 4 with junk",
            bmp_file(info_header(W, H, 24, 4, len(junk)), b"", junk))
    rle = bmp_rle(W, H, 8)
    bmp_bad("bmp_bad_rle8_truncated.bmp", "RLE8 cut, no end marker",
            rle[:14 + 40 + 1024 + (len(rle) - 1078) // 2])
    bmp_bad("bmp_bad_offbits_past_eof.bmp", "bfOffBits beyond file end",
            set_u32(b24, 10, len(b24) + 1000))
    # Colour tables and masks that run into the pixels.
    bmp_bad("bmp_bad_8bit_table_into_pixels.bmp", "8-bit, 3 entries, biClrUsed 0, bfOffBits 66",
            bmp_table_overlap(W, H, 8, 0, palette_bytes(3)))
    bmp_bad("bmp_bad_32bit_no_masks.bmp", "32-bit BI_BITFIELDS, 40-byte header, bfOffBits 54",
            bmp_table_overlap(W, H, 32, 3, b""))
    bmp_bad("bmp_bad_16bit_no_masks.bmp", "16-bit BI_BITFIELDS, 40-byte header, bfOffBits 54",
            bmp_table_overlap(W, H, 16, 3, b""))
    bmp_bad("bmp_bad_rle8_short_palette.bmp", "RLE8, 3 entries, biClrUsed 0",
            bmp_table_overlap(W, H, 8, 1, palette_bytes(3)))
    bmp_bad("bmp_bad_1bit_200_colours_into_pixels.bmp", "1-bit, biClrUsed 200, 2 entries there",
            bmp_table_overlap(W, H, 1, 0, palette_bytes(2), clr_used=200,
                              rows=[[min(i, 1) for i in r] for r in plain]))

    def wav_ok(name, note, data):
        add(name, "wav", "ok", note, data)


    def wav_bad(name, note, data):
        add(name, "wav", "error", note, data)

    w16 = wav_pcm(1, 44100, 16)
    cue, labl = cue_and_label()
    wav_ok("wav_pcm8_mono_8000.wav", "8-bit unsigned, 8 kHz", wav_pcm(1, 8000, 8))
    wav_ok("wav_pcm16_mono_44100.wav", "16-bit mono, 44.1 kHz", w16)
    wav_ok("wav_pcm16_stereo_48000.wav", "16-bit stereo, 48 kHz",
           wav_pcm(2, 48000, 16))
    wav_ok("wav_pcm24_stereo_96000.wav", "24-bit stereo, 96 kHz",
           wav_pcm(2, 96000, 24))
    wav_ok("wav_pcm32_stereo_44100.wav", "32-bit stereo, 44.1 kHz",
           wav_pcm(2, 44100, 32))
    wav_ok("wav_alaw_mono_8000.wav", "A-law, 8 kHz", wav_g711(6, alaw_byte))
    wav_ok("wav_mulaw_mono_8000.wav", "mu-law, 8 kHz", wav_g711(7, ulaw_byte))
    wav_ok("wav_float32_mono_44100.wav", "IEEE float, fact chunk", wav_float())
    wav_ok("wav_extensible_pcm16_stereo.wav", "WAVE_FORMAT_EXTENSIBLE PCM",
           wav_extensible())
    wav_ok("wav_ms_adpcm.wav", "MS ADPCM, 22.05 kHz, block 512",
           wav_ms_adpcm())
    wav_ok("wav_ima_adpcm.wav", "IMA ADPCM, 22.05 kHz, block 512",
           wav_ima_adpcm())
    wav_ok("wav_list_before_data.wav", "LIST/INFO before data",
           wav_pcm(1, 44100, 16, before=[list_info()]))
    wav_ok("wav_cue_list_after_data.wav", "cue and LIST after data",
           wav_pcm(1, 44100, 16, after=[cue, labl]))
    wav_ok("wav_odd_chunk_padded.wav", "odd-sized chunk plus pad byte",
           wav_pcm(1, 44100, 16, before=[chunk(b"xtra", b"odd-len")]))
    f64 = tone(48000)
    wav_ok("wav_float64_mono_48000.wav", "64-bit IEEE float",
           riff(fmt_pcm(3, 1, 48000, 64, b""), chunk(b"data", struct.pack("<%dd" % len(f64), *f64))))
    wav_ok("wav_no_riff_header.wav", "WAVE and its chunks, no RIFF header", w16[8:])
    for ch in (3, 8):
        wav_ok("wav_ima_adpcm_%dch.wav" % ch, "IMA ADPCM, %d channels" % ch, wav_ima_adpcm(ch=ch))
        wav_ok("wav_ms_adpcm_%dch.wav" % ch, "MS ADPCM, %d channels" % ch, wav_ms_adpcm(ch=ch))
    id3 = b"TAG" + b"Start beep".ljust(30, b"\0") + b"\0" * 94 + b"\xff"
    wav_ok("wav_id3v1_tail.wav", "ID3v1 tag after the data chunk", w16 + id3)
    wav_ok("wav_zero_tail.wav", "zero bytes after the data chunk", w16 + b"\0" * 4099)
    write_long_wav(os.path.join(outdir, "wav_10min_mono_22050.wav"))
    entries.append(("wav_10min_mono_22050.wav", "wav", "ok",
                    "10 minutes, 16-bit mono"))

    wav_bad("wav_bad_empty.wav", "0 bytes", b"")
    wav_bad("wav_bad_header_20bytes.wav", "cut at 20 bytes", w16[:20])
    wav_bad("wav_bad_no_samples.wav", "no samples",
            riff(fmt_pcm(1, 1, 44100, 16), chunk(b"data", b"")))
    wav_bad("wav_bad_magic.wav", "magic JUNK", b"JUNK" + w16[4:])
    wav_bad("wav_bad_text_renamed.wav", "plain text",
            b"This is not a sound file.\nJust some text.\n" * 4)
    wav_bad("wav_bad_mp3_renamed.wav", "ID3 tag and junk", MP3ISH)
    wav_bad("wav_bad_png_renamed.wav", "PNG file", png_file())
    s = tone(44100)
    wav_bad("wav_bad_zero_channels.wav", "fmt says 0 channels",
            riff(chunk(b"fmt ", struct.pack("<HHIIHH", 1, 0, 44100, 0, 0, 16)),
                 chunk(b"data", pcm_bytes(s, 16))))
    wav_bad("wav_bad_unknown_format.wav", "format tag 0x1234",
            riff(fmt_pcm(0x1234, 1, 44100, 16), chunk(b"data", pcm_bytes(s, 16))))
    wav_bad("wav_bad_cut_in_fmt.wav", "ends inside fmt chunk", w16[:28])
    # As writers leave them: played as far as the samples are whole.
    wav_ok("wav_truncated_data.wav", "data chunk cut short", w16[:44 + (len(w16) - 44) // 3])
    wav_ok("wav_data_size_ffffffff.wav", "data chunk's size 0xFFFFFFFF", set_u32(w16, 40, 0xFFFFFFFF))
    odd = pcm_bytes(s, 16)[:-1]
    wav_ok("wav_pcm16_odd_length.wav", "16-bit mono, the last sample's second byte missing",
           riff(fmt_pcm(1, 1, 44100, 16), chunk(b"data", odd)))
    for adpcm, encode in (("ima", wav_ima_adpcm), ("ms", wav_ms_adpcm)):
        whole = encode()
        body = samples_of(whole)
        wav_ok("wav_%s_adpcm_partial_block.wav" % adpcm, "%s ADPCM, 300 bytes of its last block"
               % adpcm.upper(), with_samples(whole, body[:len(body) - 512 + 300]))
    wav_bad("wav_bad_ima_adpcm_header_cut.wav", "IMA ADPCM, 3 bytes of a block's header",
            with_samples(wav_ima_adpcm(), samples_of(wav_ima_adpcm())[:3]))
    # Sample bytes read as a chunk's header: the id holds a NUL.
    samples16 = pcm_bytes(s, 16)
    unpadded = riff(fmt_pcm(1, 1, 44100, 16)) + b"LIST" + struct.pack("<I", 5) + b"INFOx" + \
        b"data" + struct.pack("<I", len(samples16)) + samples16
    wav_bad("wav_bad_list_unpadded.wav", "odd LIST chunk without its pad byte",
            set_u32(unpadded, 4, len(unpadded) - 8))
    wav_bad("wav_bad_data_size0.wav", "data chunk of size 0, samples after it",
            riff(fmt_pcm(1, 1, 44100, 16), b"data\0\0\0\0" + samples16))

    with open(os.path.join(outdir, "manifest.tsv"), "w") as f:
        for e in entries:
            f.write("\t".join(e) + "\n")
    return entries


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: %s OUTDIR\n" % argv[0])
        return 2
    if not shutil.which("sox"):
        sys.stderr.write("%s: needs sox (tools/deps.sh lists it among the test packages)\n" % argv[0])
        return 1
    entries = build(argv[1])
    build_conversions(argv[1])
    print("wrote %d files to %s" % (len(entries), argv[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
