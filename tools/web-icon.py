#!/usr/bin/env python3
"""The page's icon: the chick as the game draws it, its boxes (the player's model in
templates/player.json) in the palette's colours, lit as the world lights a box (the top in full
light, the sides darker), standing on the farm's grass with its shadow, seen from the front and a
little above. One square PNG for the app manifest (maskable: the chick keeps to the middle 70 %),
the favicon and the home screen.

    web-icon.py ASSETS_DIR OUT.png [SIZE]      (SIZE 512)
"""
import json
import math
import os
import struct
import sys
import zlib

SUPERSAMPLE = 2
# Light per face, as the world's box shader leaves it on a sunny day: the top in full light, the
# side facing the viewer a little darker, the other side darker still.
FACE_LIGHT = {"top": 1.0, "front": 0.86, "side": 0.72}


def fail(text):
    print(f"web-icon.py: {text}", file=sys.stderr)
    sys.exit(1)


def hex_colour(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def load(assets):
    try:
        with open(os.path.join(assets, "palette.json"), encoding="utf-8") as f:
            palette = json.load(f)["colors"]
        with open(os.path.join(assets, "templates", "player.json"), encoding="utf-8") as f:
            player = json.load(f)
    except (OSError, ValueError, KeyError) as e:
        fail(f"cannot read the palette or the player's model in {assets}: {e}")
    for template in player.get("templates", []):
        if template.get("tag") != "Player":
            continue
        for child in template.get("children", []):
            for component in child.get("components", []):
                if component.get("kind") == "Looks":
                    return palette, component["fields"]
    fail(f"{assets}/templates/player.json has no Player template with a Looks component")


def normalise(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def render(palette, looks, size):
    n = size * SUPERSAMPLE
    grass = hex_colour(palette["grass"])
    shadow = hex_colour(palette["shadow"])
    # From the front (+x, where the beak is), a little to the side and above.
    toward = normalise((1.0, 0.75, 0.55))
    right = normalise(cross((0.0, 1.0, 0.0), toward))
    right = (-right[0], -right[1], -right[2]) if dot(right, (0.0, 0.0, 1.0)) > 0 else right
    up = cross(toward, right)
    if up[1] < 0:
        up = (-up[0], -up[1], -up[2])

    boxes = looks["boxes"]
    corners = []
    for b in boxes:
        (cx, cy, cz), (sx, sy, sz) = b["center"], b["size"]
        for dx in (-0.5, 0.5):
            for dy in (-0.5, 0.5):
                for dz in (-0.5, 0.5):
                    corners.append((cx + dx * sx, cy + dy * sy, cz + dz * sz))
    xs = [dot(p, right) for p in corners]
    ys = [dot(p, up) for p in corners]
    # The chick fills the middle 62 % of the icon (a maskable icon's safe circle holds it).
    extent = max(max(xs) - min(xs), max(ys) - min(ys))
    scale = 0.62 * n / extent
    mid_x, mid_y = (max(xs) + min(xs)) / 2, (max(ys) + min(ys)) / 2

    def project(p):
        return (n / 2 + (dot(p, right) - mid_x) * scale, n / 2 - (dot(p, up) - mid_y) * scale, dot(p, toward))

    image = bytearray(bytes(grass) * (n * n))
    # The shadow on the grass: an ellipse under the body, as the game puts one under each animal.
    sw, sd = looks.get("shadow", [0.44, 0.44])
    centre = project((0.0, 0.0, 0.0))
    rx, ry = 0.5 * sw * scale * 1.35, 0.5 * sd * scale * 0.8
    for y in range(max(0, int(centre[1] - ry)), min(n, int(centre[1] + ry) + 1)):
        t = 1 - ((y + 0.5 - centre[1]) / ry) ** 2
        if t <= 0:
            continue
        half = rx * math.sqrt(t)
        for x in range(max(0, int(centre[0] - half)), min(n, int(centre[0] + half) + 1)):
            i = (y * n + x) * 3
            for c in range(3):
                image[i + c] = round(image[i + c] * 0.7 + shadow[c] * 0.3)

    depth = [-1e9] * (n * n)
    for b in boxes:
        colour = hex_colour(palette[b["color"]])
        (cx, cy, cz), (sx, sy, sz) = b["center"], b["size"]
        hx, hy, hz = sx / 2, sy / 2, sz / 2
        faces = {
            "top": [(cx - hx, cy + hy, cz - hz), (cx + hx, cy + hy, cz - hz), (cx + hx, cy + hy, cz + hz), (cx - hx, cy + hy, cz + hz)],
            "front": [(cx + hx, cy - hy, cz - hz), (cx + hx, cy + hy, cz - hz), (cx + hx, cy + hy, cz + hz), (cx + hx, cy - hy, cz + hz)],
            "side": [(cx - hx, cy - hy, cz + hz), (cx - hx, cy + hy, cz + hz), (cx + hx, cy + hy, cz + hz), (cx + hx, cy - hy, cz + hz)],
        }
        for face, quad in faces.items():
            shade = tuple(min(255, round(c * FACE_LIGHT[face])) for c in colour)
            fill(image, depth, n, [project(p) for p in quad], bytes(shade))

    return downsample(image, n, size)


def fill(image, depth, n, quad, colour):
    """Fills a convex quad, nearer pixels over farther ones (depth: larger is nearer)."""
    (x0, y0, d0), (x1, y1, d1), (x2, y2, d2) = quad[0], quad[1], quad[2]
    det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)
    if abs(det) < 1e-9:
        return  # seen edge-on
    # Depth as a plane over the screen: d = d0 + a (x - x0) + b (y - y0).
    a = ((d1 - d0) * (y2 - y0) - (d2 - d0) * (y1 - y0)) / det
    b = ((x1 - x0) * (d2 - d0) - (x2 - x0) * (d1 - d0)) / det
    top = max(0, int(math.floor(min(p[1] for p in quad))))
    bottom = min(n - 1, int(math.ceil(max(p[1] for p in quad))))
    edges = list(zip(quad, quad[1:] + quad[:1]))
    for y in range(top, bottom + 1):
        py = y + 0.5
        crossings = []
        for (ax, ay, _), (bx, by, _) in edges:
            if (ay <= py < by) or (by <= py < ay):
                crossings.append(ax + (py - ay) * (bx - ax) / (by - ay))
        if len(crossings) < 2:
            continue
        left = max(0, int(math.ceil(min(crossings) - 0.5)))
        right = min(n - 1, int(math.floor(max(crossings) - 0.5)))
        row = y * n
        base = d0 + b * (py - y0)
        for x in range(left, right + 1):
            d = base + a * (x + 0.5 - x0)
            if d > depth[row + x]:
                depth[row + x] = d
                i = (row + x) * 3
                image[i:i + 3] = colour


def downsample(image, n, size):
    k = SUPERSAMPLE
    out = bytearray(size * size * 3)
    area = k * k
    for y in range(size):
        for x in range(size):
            r = g = bl = 0
            for dy in range(k):
                i = ((y * k + dy) * n + x * k) * 3
                for _ in range(k):
                    r += image[i]
                    g += image[i + 1]
                    bl += image[i + 2]
                    i += 3
            o = (y * size + x) * 3
            out[o] = r // area
            out[o + 1] = g // area
            out[o + 2] = bl // area
    return out


def write_png(path, pixels, size):
    rows = b"".join(b"\x00" + bytes(pixels[y * size * 3:(y + 1) * size * 3]) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(png)
    os.replace(tmp, path)


def main():
    if len(sys.argv) not in (3, 4):
        fail("usage: web-icon.py ASSETS_DIR OUT.png [SIZE]")
    size = 512
    if len(sys.argv) == 4:
        try:
            size = int(sys.argv[3])
        except ValueError:
            size = 0
        if not 16 <= size <= 2048:
            fail(f"the size '{sys.argv[3]}' is not a number of pixels from 16 to 2048")
    palette, looks = load(sys.argv[1])
    try:
        write_png(sys.argv[2], render(palette, looks, size), size)
    except KeyError as e:
        fail(f"the player's model names a colour the palette lacks: {e}")
    except OSError as e:
        fail(f"cannot write {sys.argv[2]}: {e}")


if __name__ == "__main__":
    main()
