#!/usr/bin/env python3
"""Draws the application icon, a red heart, as Velmora.ico: 16x16 and 32x32, 8 bits per pixel.

The heart is the curve (x^2 + y^2 - 1)^3 - x^2 y^3 = 0, sampled 8x8 per pixel; a pixel is opaque
when at least half of it lies inside. Shading is a diagonal ramp from pink to deep red with a small
highlight at the upper left. The output is byte-for-byte deterministic.
Usage: icon.py OUTPUT.ico
"""
import struct
import sys

RAMP = 200  # palette entries used by the shading ramp; the rest of the 256 stay black
CLEAR = 255  # a black entry for every transparent pixel: Windows draws (screen AND mask) XOR
             # colour, so any other colour there would box the heart in on every background


def ramp_colour(i):
    t = i / (RAMP - 1)
    light, dark = (0xFF, 0x8A, 0xA8), (0xA8, 0x00, 0x28)
    return tuple(round(a + (b - a) * t) for a, b in zip(light, dark))


def inside(x, y):
    return (x * x + y * y - 1) ** 3 - x * x * y ** 3 <= 0


def draw(size):
    """Returns rows top to bottom of (palette index or None for transparent)."""
    sub = 8
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            hits = 0
            for sy in range(sub):
                for sx in range(sub):
                    # map the pixel grid onto the heart's box, x in [-1.25, 1.25], y in [-1.15, 1.35]
                    x = ((px + (sx + 0.5) / sub) / size) * 2.5 - 1.25
                    y = 1.35 - ((py + (sy + 0.5) / sub) / size) * 2.5
                    hits += inside(x, y)
            if hits * 2 < sub * sub:
                row.append(None)
                continue
            u, v = (px + 0.5) / size, (py + 0.5) / size
            shade = min(1.0, max(0.0, (u * 0.45 + v * 0.75) / 1.1))
            if (u - 0.3) ** 2 + (v - 0.3) ** 2 < 0.008:
                shade = 0.0  # highlight
            row.append(round(shade * (RAMP - 1)))
        rows.append(row)
    return rows


def image(size):
    rows = draw(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 8, 0, 0, 0, 0, 256, 0)
    palette = b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in
                       (ramp_colour(i) if i < RAMP else (0, 0, 0) for i in range(256)))
    xor = b''
    mask = b''
    mask_stride = ((size + 31) // 32) * 4
    for row in reversed(rows):  # DIBs are stored bottom-up
        xor += bytes(CLEAR if p is None else p for p in row)
        line = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p is None:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(line)
    return header + palette + xor + mask


def main(path):
    images = [image(16), image(32)]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((16, 32), images):
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 8, len(data), offset)
        offset += len(data)
    out += b''.join(images)
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main(sys.argv[1])
