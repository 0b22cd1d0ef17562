#!/usr/bin/env python3
"""Draws icon 128, the console's picture: a wall clock with a green seven-segment face, as PNG files.

    make_icon.py OUTPUT_FOLDER       writes clockadmin-16.png, -32.png, -48.png, -128.png
"""
import math
import struct
import sys
import zlib

FRAME = (60, 60, 64)
FACE = (50, 103, 74)
SEGMENT = (255, 255, 128)


def inside_rounded(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def segment_lit(x, y):
    """Two seven-segment digits '1' and '2' with a colon, in unit coordinates of the face."""
    def bar(x0, y0, x1, y1):
        return x0 <= x <= x1 and y0 <= y <= y1
    t = 0.07
    digit_one = bar(0.30, 0.22, 0.30 + t, 0.48) or bar(0.30, 0.52, 0.30 + t, 0.78)
    left, right = 0.55, 0.80
    digit_two = (bar(left, 0.20, right, 0.20 + t) or bar(right - t, 0.22, right, 0.48)
                 or bar(left, 0.465, right, 0.535) or bar(left, 0.52, left + t, 0.78)
                 or bar(left, 0.80 - t, right, 0.80))
    colon = bar(0.44, 0.33, 0.44 + t, 0.33 + t) or bar(0.44, 0.60, 0.44 + t, 0.60 + t)
    return digit_one or digit_two or colon


def pixel(u, v):
    if not inside_rounded(u, v, 0.02, 0.14, 0.98, 0.86, 0.12):
        return (0, 0, 0, 0)
    if not inside_rounded(u, v, 0.08, 0.20, 0.92, 0.80, 0.07):
        return FRAME + (255,)
    fx = (u - 0.08) / 0.84
    fy = (v - 0.20) / 0.60
    return (SEGMENT if segment_lit(fx, fy) else FACE) + (255,)


def render(size, samples=4):
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    p = pixel((x + (sx + 0.5) / samples) / size, (y + (sy + 0.5) / samples) / size)
                    for i in range(3):
                        acc[i] += p[i] * p[3]
                    acc[3] += p[3]
            n = samples * samples
            alpha = acc[3] / n
            color = [int(acc[i] / acc[3]) if acc[3] else 0 for i in range(3)]
            row += bytes(color + [int(round(alpha))])
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, data):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(data, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    folder = sys.argv[1]
    for size in (16, 32, 48, 128):
        with open(f"{folder}/clockadmin-{size}.png", "wb") as out:
            out.write(png(size, render(size)))
