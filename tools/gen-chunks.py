#!/usr/bin/env python3
"""Turns the map chunk layouts of tools/chunk-layouts.txt into scene data.

Writes assets/scenes/chunks.json: one template per chunk, named "Chunk_<name>", which the
game scene lays under its chunk pool. Each chunk holds a player spawner at local (7, 0, 0), a
chest spawner on a free grass cell ahead of the start rows, one lane spawner per lane row at
the strip edge, one decoration spawner per tree cell, water colliders (one per run of water
cells across a row) that also carry the water's looks, and one ground strip per row (grass
with gaps where the water is, or a worn track for a lane), so what is drawn and what blocks or
drowns come from the same layout line. The layouts are checked first: every chunk, and every pair of
chunks laid end to end, must leave a way forward across the band.

Run from the repository root:  python3 tools/gen-chunks.py
"""
import itertools
import json
import pathlib
import sys
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
LAYOUTS = ROOT / "tools" / "chunk-layouts.txt"
OUT = ROOT / "assets" / "scenes" / "chunks.json"

ROWS = 15
BAND = 4                       # lateral cells either side of z = 0
WIDTH = 2 * BAND + 1
LANE_EDGE = 10.0               # lane spawners stand this far out, beyond the band
START_ROWS = (6, 7, 8)         # open grass around the player spawner
HALF_WIDTH = 30.0              # the drawn ground reaches this far either side of z = 0
EDGE = BAND + 0.5              # where the band of cells ends
WATER_Y = -0.32                # water's centre height: its surface lies a little below the grass
WATER_DEPTH = 0.5


def fail(msg):
    sys.exit(f"gen-chunks: {msg}")


def read_layouts():
    chunks, cur = {}, None
    for n, raw in enumerate(LAYOUTS.read_text().splitlines(), 1):
        line = raw.split("#", 1)[0].rstrip()
        if not line:
            continue
        if line.startswith("chunk "):
            cur = line.split()[1]
            if cur in chunks:
                fail(f"{LAYOUTS.name}:{n}: chunk '{cur}' defined twice")
            chunks[cur] = []
            continue
        if cur is None:
            fail(f"{LAYOUTS.name}:{n}: row before the first 'chunk' line")
        parts = line.split()
        if len(parts) != 2 or parts[0] not in "glr" or len(parts[1]) != WIDTH \
                or set(parts[1]) - set(".T~"):
            fail(f"{LAYOUTS.name}:{n}: expected a kind (g, l, r) and {WIDTH} cells of '.', 'T', '~'")
        if parts[0] != "g" and parts[1] != "." * WIDTH:
            fail(f"{LAYOUTS.name}:{n}: a lane row has only free cells")
        chunks[cur].append((parts[0], parts[1]))
    for name, rows in chunks.items():
        if len(rows) != ROWS:
            fail(f"chunk '{name}' has {len(rows)} rows, not {ROWS}")
        for r in START_ROWS:
            if rows[r] != ("g", "." * WIDTH):
                fail(f"chunk '{name}': row {r} must be open grass")
    return chunks


def z_of(cell):
    return BAND - cell          # first cell is z = +4 (the player's left)


def passable(rows):
    """True when some free cell of the first row reaches a free cell of the last row."""
    free = [[c == "." for c in cells] for _, cells in rows]
    seen = {(0, z) for z in range(WIDTH) if free[0][z]}
    todo = list(seen)
    while todo:
        x, z = todo.pop()
        for dx, dz in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            a, b = x + dx, z + dz
            if 0 <= a < len(rows) and 0 <= b < WIDTH and free[a][b] and (a, b) not in seen:
                seen.add((a, b))
                todo.append((a, b))
    return any((len(rows) - 1, z) in seen for z in range(WIDTH))


def chest_cell(rows):
    """The free grass cell nearest the lateral centre in the grass row nearest local x 11."""
    for x in sorted(range(9, ROWS), key=lambda r: (abs(r - 11), r)):
        kind, cells = rows[x]
        if kind != "g":
            continue
        for c in sorted(range(WIDTH), key=lambda c: (abs(c - BAND), c)):
            if cells[c] == ".":
                return x, z_of(c)
    fail("no free grass cell for the chest")


def rnd(v):
    return round(v, 3)


def box(cx, cy, cz, sx, sy, sz, color):
    return {"center": [rnd(cx), rnd(cy), rnd(cz)], "size": [rnd(sx), rnd(sy), rnd(sz)], "color": color}


def looks(name, x, boxes, shimmer=False):
    fields = {"shimmer": True, "boxes": boxes} if shimmer else {"boxes": boxes}
    return {"name": name, "position": [x, 0, 0], "components": [{"kind": "Looks", "fields": fields}]}


def turf(z0, z1, shade, out, bank):
    """A grass block from z0 to z1. Beside water (`bank`) it is a thin turf on a soil body, so the
    bank shows earth; elsewhere its sides are never seen and one box does."""
    if z1 - z0 <= 0:
        return
    if not bank:
        out.append(box(0, -0.3, (z0 + z1) / 2, 1, 0.6, z1 - z0, shade))
        return
    out.append(box(0, -0.06, (z0 + z1) / 2, 1, 0.12, z1 - z0, shade))
    out.append(box(0, -0.36, (z0 + z1) / 2, 1, 0.48, z1 - z0, "soil"))


def meadow_bits(chunk, x, z0, z1, out):
    """A few tufts and flowers on grass outside the band, the same on every run of the tool."""
    seed = zlib.crc32(f"{chunk}:{x}:{z0}".encode())
    for i in range(2):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        z = z0 + 0.5 + (seed % 1000) / 1000 * (z1 - z0 - 1)
        dx = ((seed >> 10) % 60) / 100 - 0.3
        if (seed >> 16) % 3 == 0:
            out.append(box(dx, 0.07, z, 0.1, 0.14, 0.1, "grass_edge"))
            out.append(box(dx, 0.17, z, 0.18, 0.08, 0.18, "flower"))
        else:
            out.append(box(dx, 0.06, z, 0.3, 0.12, 0.18, "grass_edge"))


def ground(chunk, x, kind, cells):
    """The looks of one row, from its layout line: a worn track for a lane; otherwise grass
    with gaps where its water cells are (the water colliders carry the water), and water that
    touches the band's edge flowing on out of the band on that side."""
    if kind in "lr":
        shade = "track" if x % 2 == 0 else "track_dark"
        return [looks(f"Ground{x}", x, [box(0, -0.3, 0, 1, 0.52, 2 * HALF_WIDTH, shade),
                                       box(-0.26, -0.035, 0, 0.09, 0.02, 2 * HALF_WIDTH, "track_rut"),
                                       box(0.26, -0.035, 0, 0.09, 0.02, 2 * HALF_WIDTH, "track_rut")])]
    inner = "grass" if x % 2 == 0 else "grass_dark"
    outer = "grass_outside" if x % 2 == 0 else "grass_outside_dark"
    boxes, stream = [], []
    for side, cell in ((1, cells[0]), (-1, cells[-1])):
        z0, z1 = sorted((side * EDGE, side * HALF_WIDTH))
        if cell == "~":
            stream.append(box(0, WATER_Y, (z0 + z1) / 2, 1, WATER_DEPTH, z1 - z0, "water"))
        else:
            turf(z0, z1, outer, boxes, bank=False)
            meadow_bits(chunk, x, z0, z1, boxes)
    c = 0
    while c < WIDTH:
        if cells[c] == "~":
            c += 1
            continue
        end = c
        while end + 1 < WIDTH and cells[end + 1] != "~":
            end += 1
        turf(z_of(end) - 0.5, z_of(c) + 0.5, inner, boxes, bank="~" in cells)
        c = end + 1
    out = [looks(f"Ground{x}", x, boxes)]
    if stream:
        out.append(looks(f"Stream{x}", x, stream, shimmer=True))
    return out


def water_looks(cells):
    """The looks of a water collider over a run of that many cells, centred on it."""
    return {"kind": "Looks", "fields": {"shimmer": True,
                                        "boxes": [box(0, WATER_Y, 0, 1, WATER_DEPTH, cells, "water")]}}


def chunk_template(name, rows):
    children = [
        {"name": "PlayerSpawner", "position": [7, 0, 0], "components": [{"kind": "PlayerFactory"}]},
    ]
    cx, cz = chest_cell(rows)
    children.append({"name": "TreasureSpawner", "position": [cx, 0, cz],
                     "components": [{"kind": "TreasureFactory"}]})
    for x, (kind, cells) in enumerate(rows):
        children += ground(name, x, kind, cells)
        if kind in "lr":
            z = LANE_EDGE if kind == "l" else -LANE_EDGE
            children.append({"name": f"Lane{x}", "position": [x, 0, z],
                             "components": [{"kind": "CarFactory"}]})
            continue
        for c, cell in enumerate(cells):
            if cell == "T":
                children.append({"name": f"Tree{x}_{z_of(c)}", "position": [x, 0, z_of(c)],
                                 "components": [{"kind": "TreeFactory",
                                                 "fields": {"SpawnTemplates": ["@Tree", "@Bush"]}}]})
        # Water: one collider per run of water cells.
        c = 0
        while c < WIDTH:
            if cells[c] != "~":
                c += 1
                continue
            end = c
            while end + 1 < WIDTH and cells[end + 1] == "~":
                end += 1
            zl, zr = z_of(c), z_of(end)
            children.append({"name": f"Water{x}_{zl}", "tag": "Water", "position": [x, 0, (zl + zr) / 2],
                             "components": [{"kind": "BoxCollider",
                                             "fields": {"size": [0.9, 0.4, zl - zr + 0.9]}},
                                            water_looks(zl - zr + 1)]})
            c = end + 1
    return {"name": f"Chunk_{name}", "components": [{"kind": "Map"}], "children": children}


def dump(doc):
    """The document with one chunk child per line, so diffs of a layout stay small."""
    one = lambda v: json.dumps(v, ensure_ascii=False)
    out = ['{', f' "include": {one(doc["include"])},', ' "templates": [']
    for i, t in enumerate(doc["templates"]):
        out.append(f'  {{"name": {one(t["name"])}, "components": {one(t["components"])}, "children": [')
        out += [f'   {one(c)}' + ("," if j + 1 < len(t["children"]) else "") for j, c in enumerate(t["children"])]
        out.append('  ]}' + ("," if i + 1 < len(doc["templates"]) else ""))
    out += [' ]', '}']
    return "\n".join(out)


def main():
    chunks = read_layouts()
    for name, rows in chunks.items():
        if not passable(rows):
            fail(f"chunk '{name}' has no way forward")
    for (a, ra), (b, rb) in itertools.product(chunks.items(), repeat=2):
        if not passable(ra + rb):
            fail(f"chunks '{a}' then '{b}' leave no way forward")
    doc = {
        "include": ["../templates/decorations.json"],
        "templates": [chunk_template(n, r) for n, r in chunks.items()],
    }
    text = dump(doc)
    OUT.parent.mkdir(parents=True, exist_ok=True)
    OUT.write_text(text + "\n")
    print(f"gen-chunks: wrote {len(chunks)} chunks to {OUT.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
