#!/usr/bin/env python3
"""Places turn guidance in the city levels from the route the autopilot hints describe: at each
junction turn a chevron sign 35 m ahead on the driver's side, a row of chevrons across the far
side of the crossing, and painted arrows on the road through the turn; along a bend, chevrons on
its outer side and arrows through it. Rewrites the "Guidance" child of each level file named.

    python3 scripts/guidance.py scenes/prefabs/levels/level02.json ...
"""
import json
import math
import re
import sys

TURN = 25.0       # degrees at one vertex: a junction turn
BEND = 6.0        # degrees at one vertex, same way as its neighbours: part of a bend
ADVANCE = 35.0    # metres before the turn point for the advance sign
SIDE = 7.6        # metres from the road's centre to a roadside sign
ARROW_STEP = 4.0  # metres between painted arrows


def heading(a, b):
    return math.degrees(math.atan2(b[0] - a[0], b[2] - a[2]))


def wrap(d):
    while d > 180: d -= 360
    while d <= -180: d += 360
    return d


def unit(a, b):
    dx, dz = b[0] - a[0], b[2] - a[2]
    l = math.hypot(dx, dz)
    return (dx / l, dz / l)


def route(level):
    """Start, then each hint's waypoints and its target, in driving order."""
    objs = {c.get("name"): c for c in level["children"]}
    pts = [[0.0, 0.0, 0.0]]
    hints = objs["AutopilotHints"]["children"]
    for h in hints:
        comp = h["components"][0]
        for w in comp.get("waypoints", []):
            pts.append([float(v) for v in w["position"]])
        target = comp["target"].split("/")[2]
        pts.append([float(v) for v in objs[target]["position"]])
    out = []
    for p in pts:
        if not out or math.hypot(p[0] - out[-1][0], p[2] - out[-1][2]) > 0.5:
            out.append(p)
    return out


def r3(v):
    return [round(x, 3) for x in v]


def obj(prefab, name, pos, yaw, scale=None):
    o = {"prefab": prefab, "name": name, "position": r3(pos), "rotation": [0, round(yaw, 2), 0]}
    if scale:
        o["scale"] = scale
    return o


def chevron(name, pos, yaw, right, size=1.0):
    # The chevron board points left as it stands; mirrored it points right.
    return obj("road/chevron", name, pos, yaw, [(-size if right else size), size, size])


def arrows_along(points, y, names, out):
    """Painted arrows every ARROW_STEP metres along a polyline."""
    carry = ARROW_STEP / 2
    for a, b in zip(points, points[1:]):
        seg = math.hypot(b[0] - a[0], b[2] - a[2])
        if seg < 1e-6:
            continue
        d = carry
        while d <= seg:
            t = d / seg
            p = [a[0] + (b[0] - a[0]) * t, y, a[2] + (b[2] - a[2]) * t]
            out.append(obj("road/guide_arrow", f"Arrow{next(names)}", p, heading(a, b)))
            d += ARROW_STEP
        carry = d - seg


def counter():
    n = 1
    while True:
        yield n
        n += 1


def guidance(level):
    pts = route(level)
    turns = []
    for i in range(1, len(pts) - 1):
        turns.append(wrap(heading(pts[i], pts[i + 1]) - heading(pts[i - 1], pts[i])))
    signs, paint = [], []
    sn, an = counter(), counter()
    i = 0
    while i < len(turns):
        t = turns[i]
        p = pts[i + 1]
        if abs(t) >= TURN:
            right = t > 0
            din = unit(pts[i], p)
            dout = unit(p, pts[i + 2])
            yin = heading(pts[i], p)
            # Advance sign on the driver's side (right of the way in), then the far-side row.
            side = (din[1], -din[0])  # right of the way in
            far = ADVANCE if math.hypot(p[0] - pts[i][0], p[2] - pts[i][2]) > ADVANCE + 5 else 0.6 * math.hypot(p[0] - pts[i][0], p[2] - pts[i][2])
            adv = [p[0] - din[0] * far + side[0] * SIDE, p[1], p[2] - din[1] * far + side[1] * SIDE]
            signs.append(chevron(f"Sign{next(sn)}", adv, yin, right, 1.4))
            for k in (-3.5, 0.0, 3.5):
                q = [p[0] + din[0] * 8.5 + side[0] * k, p[1], p[2] + din[1] * 8.5 + side[1] * k]
                signs.append(chevron(f"Sign{next(sn)}", q, yin, right, 1.2))
            # Arrows: the last 30 m in, a curve through the crossing, 16 m out.
            a = [p[0] - din[0] * 9, p[1], p[2] - din[1] * 9]
            b = [p[0] + dout[0] * 9, p[1], p[2] + dout[1] * 9]
            line = [[p[0] - din[0] * 33, p[1], p[2] - din[1] * 33], a]
            for s in range(1, 8):
                u = s / 8
                line.append([(1 - u) ** 2 * a[0] + 2 * (1 - u) * u * p[0] + u * u * b[0], p[1],
                             (1 - u) ** 2 * a[2] + 2 * (1 - u) * u * p[2] + u * u * b[2]])
            line += [b, [p[0] + dout[0] * 25, p[1], p[2] + dout[1] * 25]]
            arrows_along(line, p[1] + 0.02, an, paint)
            i += 1
            continue
        # A bend: three or more vertices turning the same way.
        j = i
        while j < len(turns) and BEND <= abs(turns[j]) < TURN and (turns[j] > 0) == (t > 0):
            j += 1
        if j - i >= 3:
            right = t > 0
            for k in range(i, j, 2):
                p = pts[k + 1]
                y = heading(pts[k], p)
                d = unit(pts[k], p)
                outer = (-d[1], d[0]) if right else (d[1], -d[0])
                q = [p[0] + outer[0] * SIDE, p[1], p[2] + outer[1] * SIDE]
                signs.append(chevron(f"Sign{next(sn)}", q, y, right, 1.2))
            arrows_along([[p2[0], p2[1], p2[2]] for p2 in pts[i:j + 2]], pts[i + 1][1] + 0.02, an, paint)
            i = j
            continue
        i += 1
    return {"name": "Guidance", "children": [{"name": "Signs", "children": signs}, {"name": "Arrows", "children": paint}]}


def write(path):
    text = open(path).read()
    level = json.loads(text)
    g = guidance(level)
    block = json.dumps(g, indent=1)
    # Compact: one object per line inside the lists, as the road pieces are written.
    lines = ['  {', '   "name": "Guidance",', '   "children": [']
    groups = []
    for grp in g["children"]:
        inner = ",\n".join("      " + json.dumps(c) for c in grp["children"])
        groups.append('    {\n     "name": "%s",\n     "children": [\n%s\n     ]\n    }' % (grp["name"], inner))
    lines.append(",\n".join(groups))
    lines += ['   ]', '  }']
    block = "\n".join(lines)
    # Drop an old block, then append as the last child.
    text = re.sub(r',\n  \{\n   "name": "Guidance",.*?\n  \}(?=\n \]\n\}\s*$)', '', text, flags=re.S)
    assert text.rstrip().endswith("]\n}")
    body = text.rstrip()[: -len("]\n}")].rstrip()
    text = body + ",\n" + block + "\n ]\n}\n"
    json.loads(text)
    open(path, "w").write(text)
    print(path, len(g["children"][0]["children"]), "signs", len(g["children"][1]["children"]), "arrows")


if __name__ == "__main__":
    for p in sys.argv[1:]:
        write(p)
