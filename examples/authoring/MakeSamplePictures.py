#!/usr/bin/env python3
"""Writes the sample pictures of the authoring data: the block grid's palette texture and the sprites
of the roguelike atlas. Plain Python (zlib only), so that any machine can make them again."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) with y = 0 the top row."""
    rows = b""
    for y in range(height):
        rows += b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


def palette(x, y, size=64):
    # Texture coordinates: u from the left, v from the bottom.
    u = (x + 0.5) / size
    v = 1 - (y + 0.5) / size
    cells = [  # (u0, v0) of each quarter cell and its colour: the block codes 0 to 4
        ((0.0, 0.75), (245, 245, 245)),  # white
        ((0.25, 0.75), (220, 50, 47)),   # red
        ((0.0, 0.5), (38, 110, 210)),    # blue
        ((0.25, 0.5), (60, 170, 70)),    # green
        ((0.0, 0.25), (128, 128, 128)),  # grey
    ]
    for (u0, v0), rgb in cells:
        if u0 <= u < u0 + 0.25 and v0 <= v < v0 + 0.25:
            return (*rgb, 255)
    # Grass kinds: their coordinates run from the diagonal point (g, g) to u = 0.25; shade by g.
    g = min(u, v)
    return (90 + int(60 * g), 120 + int(120 * g), 40, 255)


def sprite(draw):
    def pixel(x, y):
        return draw(x, y)
    return pixel


def floor(rgb, edge):
    def draw(x, y):
        if x in (0, 63) or y in (0, 63):
            return (*edge, 255)
        shade = 12 if (x // 8 + y // 8) % 2 else 0
        return (rgb[0] - shade, rgb[1] - shade, rgb[2] - shade, 255)
    return draw


def disc(rgb, radius):
    def draw(x, y):
        d = ((x - 31.5) ** 2 + (y - 31.5) ** 2) ** 0.5
        if d <= radius - 2:
            return (*rgb, 255)
        if d <= radius:
            return (20, 20, 20, 255)
        return (0, 0, 0, 0)
    return draw


def box(rgb, x0, y0, x1, y1):
    def draw(x, y):
        if x0 <= x <= x1 and y0 <= y <= y1:
            edge = x in (x0, x1) or y in (y0, y1)
            return (40, 25, 10, 255) if edge else (*rgb, 255)
        return (0, 0, 0, 0)
    return draw


def bars(rgb, vertical):
    def draw(x, y):
        k = x if vertical else y
        if k % 12 < 3:
            return (*rgb, 255)
        return (0, 0, 0, 0)
    return draw


def main():
    write_png(os.path.join(HERE, "palette.png"), 64, 64, lambda x, y: palette(x, y))
    atlas = os.path.join(HERE, "project/client/Assets/lib/atlas/RogueLike_mapAtlas")
    sprites = {
        "floor_stone": floor((170, 160, 150), (90, 85, 80)),
        "floor_grass": floor((110, 170, 80), (60, 100, 40)),
        "floor_water": floor((70, 130, 200), (30, 70, 120)),
        "start": disc((250, 250, 250), 14),
        "lair": disc((150, 30, 30), 24),
        "chest": box((200, 150, 40), 16, 22, 47, 44),
        "portal": disc((140, 60, 200), 20),
        "barrel": box((130, 80, 40), 22, 14, 41, 49),
        "rail": bars((80, 80, 90), False),
        "cage": bars((60, 60, 60), True),
    }
    for name, draw in sprites.items():
        write_png(os.path.join(atlas, name + ".png"), 64, 64, sprite(draw))


if __name__ == "__main__":
    main()
