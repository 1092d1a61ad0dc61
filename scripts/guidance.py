#!/usr/bin/env python3
"""Places turn guidance in the city levels from the route the autopilot hints describe: at each
junction turn a chevron sign 35 m ahead on the driver's side, a row of chevrons across the far
side of the crossing, and painted arrows on the road through the turn; along a bend, chevrons on
its outer side and arrows through it. Rewrites the "Guidance" child of each level file named.
The bus levels (scenes/prefabs/parking/) are read from their start point and autopilot route and
get a wider line through each turn, drawn for a 12 m bus across the town's paved junctions.

    python3 scripts/guidance.py scenes/prefabs/levels/level02.json ...

With --rails it lays the stunt roads' barriers instead: a rail along each edge of every straight
piece, the rails of two pieces meeting at a joint cut to meet each other (a rail end left standing
out at a bend stops a car dead), a narrowing road funnelled in over a taper, and a break at a ramp
and its gap. Rewrites the Rail entries of the level's "Props" child.

    python3 scripts/guidance.py --rails scenes/prefabs/levels/level03.json

With --join-rails it mends the rails a level already has, climbing ones too, and leaves every
other line of the file as it stands: where one rail leads into the next at a bend, both are cut
to meet at the corner of their road-side faces (plus the overlap); where the next one stands
further in on a straight, the first ends a taper before it and a rail funnels in between.

    python3 scripts/guidance.py --join-rails scenes/prefabs/levels/level05.json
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


# How a turn is drawn: the far-side row (metres past the turn point), the legs of the painted
# curve in and out of it, the sizes of the signs, and the road's height (None: the route's own).
# A car level's far row stands on a rail across the end of a T (no road on ahead), so a car that
# misses the turn is stopped there instead of driving on through the signs.
CAR = {"far_row": 8.5, "leg": 9.0, "sign": 1.4, "row": 1.2, "road": None, "barrier": 14.0}
# Buses: the curve spans the paved junction (18 m from its middle) and the far row stands at its
# edge; the town's roads are flat, the routes run above them.
BUS = {"far_row": 19.0, "leg": 16.0, "sign": 2.0, "row": 1.6, "road": 0.0, "barrier": None}
BARRIER_BEHIND = 0.6  # metres from the far row's posts back to the rail's centre line


def route(level):
    """Start, then each hint's waypoints and its target, in driving order."""
    objs = {c.get("name"): c for c in level["children"]}
    if "AutopilotRoute" in objs:  # a bus level: "City/Levels/LevelN/Stop1"
        pts = [[float(v) for v in objs["StartPoint"]["position"]]]
        comps, depth = objs["AutopilotRoute"]["components"], 3
    else:
        pts = [[0.0, 0.0, 0.0]]
        comps, depth = [h["components"][0] for h in objs["AutopilotHints"]["children"]], 2
    for comp in comps:
        for w in comp.get("waypoints", []):
            pts.append([float(v) for v in w["position"]])
        target = comp["target"].split("/")[depth]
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


def on_road(level, q):
    """Whether the ground point q lies on one of the level's straight pieces or crossings."""
    road = next((c for c in level["children"] if c.get("name") == "Road"), {"children": []})["children"]
    for c in road:
        if c.get("prefab") not in ("road/straight", "road/crossing"):
            continue
        p = c.get("position", [0, 0, 0])
        yaw = math.radians(float(c.get("rotation", [0, 0, 0])[1]))
        sx, _, sz = c.get("scale", [1, 1, 1])
        hw, hl = (6.0 * sx, 0.5 * sz) if c["prefab"] == "road/straight" else (6.0, 6.0)
        dx, dz = q[0] - p[0], q[2] - p[2]
        lx = dx * math.cos(yaw) - dz * math.sin(yaw)
        lz = dx * math.sin(yaw) + dz * math.cos(yaw)
        if abs(lx) <= hw and abs(lz) <= hl:
            return True
    return False


def guidance(level):
    pts = route(level)
    look = BUS if "AutopilotRoute" in {c.get("name") for c in level["children"]} else CAR
    if look["road"] is not None:
        pts = [[p[0], look["road"], p[2]] for p in pts]
    turns = []
    for i in range(1, len(pts) - 1):
        turns.append(wrap(heading(pts[i], pts[i + 1]) - heading(pts[i - 1], pts[i])))
    signs, paint = [], []
    sn, an, bn = counter(), counter(), counter()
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
            signs.append(chevron(f"Sign{next(sn)}", adv, yin, right, look["sign"]))
            fr = look["far_row"]
            for k in (-3.5, 0.0, 3.5):
                q = [p[0] + din[0] * fr + side[0] * k, p[1], p[2] + din[1] * fr + side[1] * k]
                signs.append(chevron(f"Sign{next(sn)}", q, yin, right, look["row"]))
            if look["barrier"]:
                q = [p[0] + din[0] * (fr + BARRIER_BEHIND), p[1], p[2] + din[1] * (fr + BARRIER_BEHIND)]
                # Only at the end of a T: no road on ahead, and the rail clear of every road
                # piece (the way out included) by a metre.
                half = look["barrier"] / 2
                along = [[q[0] + side[0] * t + din[0] * b, 0, q[2] + side[1] * t + din[1] * b]
                         for t in [half * (i / 10 - 1) for i in range(21)] for b in (-1.0, 1.0)]
                ahead = [p[0] + din[0] * (fr + 4), p[1], p[2] + din[1] * (fr + 4)]
                if not on_road(level, ahead) and not any(on_road(level, a) for a in along):
                    signs.append(obj("road/rail", f"Barrier{next(bn)}", q, yin + 90.0, [1, 1, look["barrier"]]))
            # Arrows: the last stretch in, a curve through the crossing, on past it.
            leg = look["leg"]
            a = [p[0] - din[0] * leg, p[1], p[2] - din[1] * leg]
            b = [p[0] + dout[0] * leg, p[1], p[2] + dout[1] * leg]
            line = [[p[0] - din[0] * (leg + 24), p[1], p[2] - din[1] * (leg + 24)], a]
            for s in range(1, 8):
                u = s / 8
                line.append([(1 - u) ** 2 * a[0] + 2 * (1 - u) * u * p[0] + u * u * b[0], p[1],
                             (1 - u) ** 2 * a[2] + 2 * (1 - u) * u * p[2] + u * u * b[2]])
            line += [b, [p[0] + dout[0] * (leg + 16), p[1], p[2] + dout[1] * (leg + 16)]]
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


RAIL_MARGIN = 0.25  # metres from the road's edge to a rail's centre line
RAIL_OVERLAP = 0.15  # metres each rail runs on into its neighbour
TAPER_PER_M = 5.0    # metres of funnel for each metre the road narrows on a side (at least 4)


def straights(level):
    """The straight pieces in driving order: start and end of the centre line, heading, half width.
    A piece carrying a ramp starts a new run, and so does a gap between pieces."""
    road = next(c for c in level["children"] if c.get("name") == "Road")["children"]
    ramps = [tuple(c["position"]) for c in road if c.get("prefab") == "road/ramp"]
    runs, run = [], []
    for c in road:
        if c.get("prefab") != "road/straight":
            continue
        pos = [float(v) for v in c.get("position", [0, 0, 0])]
        yaw = float(c.get("rotation", [0, 0, 0])[1])
        sx, _, sz = c.get("scale", [1, 1, 1])
        d = (math.sin(math.radians(yaw)), math.cos(math.radians(yaw)))
        half = sz / 2
        piece = {"a": (pos[0] - d[0] * half, pos[2] - d[1] * half), "b": (pos[0] + d[0] * half, pos[2] + d[1] * half),
                 "d": d, "yaw": yaw, "half": 6.0 * sx, "y": pos[1]}
        if tuple(c["position"]) in ramps:
            if run:
                runs.append(run)
            run = []
            continue
        if run and math.hypot(piece["a"][0] - run[-1]["b"][0], piece["a"][1] - run[-1]["b"][1]) > 1.0:
            runs.append(run)
            run = []
        run.append(piece)
    if run:
        runs.append(run)
    return runs


def side_line(piece, side):
    """Start, end and direction of a piece's rail line on one side (-1 left, 1 right)."""
    d = piece["d"]
    n = (d[1] * side, -d[0] * side)  # right of the way for side 1
    o = piece["half"] - RAIL_MARGIN
    a = (piece["a"][0] + n[0] * o, piece["a"][1] + n[1] * o)
    b = (piece["b"][0] + n[0] * o, piece["b"][1] + n[1] * o)
    return a, b, d, o


def meet(p, d, q, e):
    """Where the line through p along d crosses the line through q along e, or None if parallel."""
    den = d[0] * e[1] - d[1] * e[0]
    if abs(den) < 1e-6:
        return None
    t = ((q[0] - p[0]) * e[1] - (q[1] - p[1]) * e[0]) / den
    return (p[0] + d[0] * t, p[1] + d[1] * t)


def rail_points(run, side):
    pts = []
    for i, piece in enumerate(run):
        a, b, d, o = side_line(piece, side)
        if i == 0:
            pts.append(a)
        if i + 1 == len(run):
            pts.append(b)
            break
        na, nb, nd, no = side_line(run[i + 1], side)
        m = meet(a, d, na, nd) if abs(piece["yaw"] - run[i + 1]["yaw"]) > 0.5 else None
        if m is not None:
            pts.append(m)
        elif abs(o - no) < 0.01:
            continue  # one straight line on
        elif o > no:
            # Narrowing: funnel in on the wide piece, ending where the narrow one starts.
            taper = max(4.0, TAPER_PER_M * (o - no))
            pts.append((b[0] - d[0] * taper, b[1] - d[1] * taper))
            pts.append(na)
        else:
            # Widening: open out on the wide piece, from where the narrow one ends.
            taper = max(4.0, TAPER_PER_M * (no - o))
            pts.append(b)
            pts.append((na[0] + nd[0] * taper, na[1] + nd[1] * taper))
    return pts


def rails(level):
    out, n = [], 1
    for run in straights(level):
        y = run[0]["y"]
        for side in (-1, 1):
            pts = rail_points(run, side)
            for p, q in zip(pts, pts[1:]):
                length = math.hypot(q[0] - p[0], q[1] - p[1])
                if length < 0.05:
                    continue
                mid = [(p[0] + q[0]) / 2, y, (p[1] + q[1]) / 2]
                yaw = heading([p[0], 0, p[1]], [q[0], 0, q[1]])
                out.append(obj("road/rail", f"Rail{n}", mid, yaw, [1, 1, round(length + 2 * RAIL_OVERLAP, 3)]))
                n += 1
    return out


def write_rails(path):
    text = open(path).read()
    level = json.loads(text)
    props = next(c for c in level["children"] if c.get("name") == "Props")
    kept = [c for c in props["children"] if c.get("prefab") != "road/rail"]
    new = rails(level)
    props["children"] = kept + new
    # Same layout as before: one object per line inside Road and Props.
    out = json.dumps(level, indent=1)
    for grp in ("Road", "Props"):
        block = next(c for c in level["children"] if c.get("name") == grp)
        inner = ",\n".join("    " + json.dumps(c) for c in block["children"])
        pattern = r'(\{\n   "name": "%s",\n   "children": \[\n).*?(\n   \]\n  \})' % grp
        out = re.sub(pattern, lambda m: m.group(1) + inner + m.group(2), out, count=1, flags=re.S)
    json.loads(out)
    open(path, "w").write(out + "\n")
    print(path, len(new), "rails")


RAIL_HALF = 0.2   # half the width of a rail's collider


RAIL_HIDE = 0.1   # metres a rail's end sits behind the face of the rail before it


def rail_joint(m, dx, nx, dy):
    """Where rail x (heading dx, road side nx) ends and rail y (heading dy) starts, their road-side
    faces meeting at m. The start of y is kept behind the face of x by RAIL_HIDE (more than the
    physics' contact margin: an end corner level with the face still catches a scraping car); on
    the inside of a bend that moves it past the corner and x runs on to cover it."""
    sin = abs(dx[0] * dy[1] - dx[1] * dy[0])
    hide = min(1.0, RAIL_HIDE / max(sin, 1e-3))
    if dy[0] * nx[0] + dy[1] * nx[1] > 0:  # y turns into the road: its start hides behind x
        back = max(RAIL_OVERLAP, hide)
        return (m[0] + dx[0] * RAIL_OVERLAP, m[1] + dx[1] * RAIL_OVERLAP), (m[0] - dy[0] * back, m[1] - dy[1] * back)
    on = hide + RAIL_OVERLAP
    return (m[0] + dx[0] * on, m[1] + dx[1] * on), (m[0] + dy[0] * hide, m[1] + dy[1] * hide)


def rail_box(c, pieces):
    """A rail's road-side face as a line: start and end in plan, heading, pitch, inward normal."""
    p, r, sc = c["position"], c.get("rotation", [0, 0, 0]), c.get("scale", [1, 1, 1])
    yaw, pitch = math.radians(r[1]), math.radians(r[0])
    d = (math.sin(yaw), math.cos(yaw))
    half = sc[2] * math.cos(pitch) / 2
    piece = min(pieces, key=lambda q: math.hypot(q[0] - p[0], q[1] - p[2]))
    if d[0] * piece[2][0] + d[1] * piece[2][1] < 0:
        d = (-d[0], -d[1])
    n = (d[1], -d[0])
    if (piece[0] - p[0]) * n[0] + (piece[1] - p[2]) * n[1] < 0:
        n = (-n[0], -n[1])
    face = (p[0] + n[0] * RAIL_HALF, p[2] + n[1] * RAIL_HALF)
    return {"obj": c, "a": (face[0] - d[0] * half, face[1] - d[1] * half),
            "b": (face[0] + d[0] * half, face[1] + d[1] * half), "d": d, "n": n,
            "y": p[1], "mid": face, "pitch": r[0], "yaw": r[1], "sx": sc[0]}


def rail_from_face(box, a, b, name=None):
    """The rail object whose road-side face runs from a to b, on the slope of `box`."""
    mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
    rise = -math.tan(math.radians(box["pitch"]))
    shift = (mid[0] - box["mid"][0]) * box["d"][0] + (mid[1] - box["mid"][1]) * box["d"][1]
    length = math.hypot(b[0] - a[0], b[1] - a[1]) / math.cos(math.radians(box["pitch"]))
    yaw = math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))
    if abs(wrap(yaw - box["yaw"])) < 1e-3:
        yaw = box["yaw"]
    o = dict(box["obj"])
    if name:
        o["name"] = name
    o["position"] = r3([mid[0] - box["n"][0] * RAIL_HALF, box["y"] + rise * shift, mid[1] - box["n"][1] * RAIL_HALF])
    o["rotation"] = [box["pitch"], round(yaw, 3), 0]
    o["scale"] = [box["sx"], 1, round(length, 3)]
    return o


def joined_rails(level):
    """Old rail object -> its replacement objects (itself mended, then any new funnel rail)."""
    road = next(c for c in level["children"] if c.get("name") == "Road")["children"]
    pieces = []
    for c in road:
        if c.get("prefab") in ("road/straight", "road/ramp"):
            yaw = math.radians(c.get("rotation", [0, 0, 0])[1])
            pieces.append((c["position"][0], c["position"][2], (math.sin(yaw), math.cos(yaw))))
    props = next(c for c in level["children"] if c.get("name") == "Props")["children"]
    boxes = [rail_box(c, pieces) for c in props if c.get("prefab") == "road/rail"]
    ends = {id(b): [b["a"], b["b"]] for b in boxes}
    extra = {}
    for x in boxes:
        for y in boxes:
            gap = math.hypot(y["a"][0] - x["b"][0], y["a"][1] - x["b"][1])
            same_side = x["n"][0] * y["n"][0] + x["n"][1] * y["n"][1] > 0.8
            if y is x or not same_side or gap > 3.0 or abs(y["y"] - x["y"]) > 3.0:
                continue
            if abs(wrap(y["yaw"] - x["yaw"])) > 0.5:
                m = meet(x["b"], x["d"], y["a"], y["d"])
                if m is not None:
                    ends[id(x)][1], ends[id(y)][0] = rail_joint(m, x["d"], x["n"], y["d"])
                continue
            step = (y["a"][0] - x["b"][0]) * x["n"][0] + (y["a"][1] - x["b"][1]) * x["n"][1]
            if step > 0.01:
                # The road narrows: funnel in from the wide rail to the narrow one's start.
                taper = max(4.0, TAPER_PER_M * step)
                t0 = (y["a"][0] - x["n"][0] * step - x["d"][0] * taper, y["a"][1] - x["n"][1] * step - x["d"][1] * taper)
                u = (y["a"][0] - t0[0], y["a"][1] - t0[1])
                k = math.hypot(*u)
                u = (u[0] / k, u[1] / k)
                ends[id(x)][1], f0 = rail_joint(t0, x["d"], x["n"], u)
                f1, ends[id(y)][0] = rail_joint(y["a"], u, (-u[1], u[0]) if x["n"][0] * -u[1] + x["n"][1] * u[0] > 0 else (u[1], -u[0]), y["d"])
                extra[id(x)] = (f0, f1)
    out = {}
    for b in boxes:
        a0, b0 = ends[id(b)]
        objs = [rail_from_face(b, a0, b0)] if (a0, b0) != (b["a"], b["b"]) else [b["obj"]]
        if id(b) in extra:
            objs.append(rail_from_face(b, *extra[id(b)], b["obj"]["name"] + "Funnel"))
        out[b["obj"]["name"]] = objs
    return out


def write_joined_rails(path):
    text = open(path).read()
    level = json.loads(text)
    changed = 0
    for name, objs in joined_rails(level).items():
        # A rail is one flat object: from its opening brace to the closing one, wherever it wraps.
        m = re.search(r'\{[^{}]*"name": "%s"[^{}]*\}' % re.escape(name), text)
        old = json.loads(m.group(0))
        if len(objs) == 1 and objs[0] == old:
            continue
        indent = "    "
        new = (",\n" + indent).join(json.dumps(o) for o in objs)
        text = text[: m.start()] + new + text[m.end():]
        changed += 1
    json.loads(text)
    open(path, "w").write(text)
    print(path, changed, "rails mended")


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
    args = sys.argv[1:]
    if args and args[0] == "--join-rails":
        for p in args[1:]:
            write_joined_rails(p)
    elif args and args[0] == "--rails":
        for p in args[1:]:
            write_rails(p)
    else:
        for p in args:
            write(p)
