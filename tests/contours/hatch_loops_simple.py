"""Reads the hatches of a DXF drawing as another program does (ezdxf) and checks that every loop of
every hatch is a simple polygon, with exact arithmetic on the coordinates written:

  hatch_loops_simple.py [--outline OUTLINE] DRAWING.dxf [[--outline OUTLINE] DRAWING.dxf]...

prints for each drawing, in their order, "hatches H loops L faults F invalid I zero-length Z white W"
and then one line per fault (at most 20): a loop of fewer than three vertices, a vertex repeated, two edges that cross or touch (an
end of one on the other), or two neighbouring edges that run back along each other; then, with
shapely installed, a hatch whose loops, filled even-odd, do not make a valid polygon (a hole meeting
its outer loop at two points or more splits its inside); without shapely it says "shapely missing"
on the error output. Z counts the segments of the drawing's polylines (the iso-lines) shorter than a
micrometre. W is the area inside the outline that no hatch covers (square metres), the outline being
given as a file of "x y" lines (its vertices) before the drawings it holds for; 0 without an outline
or without shapely.
"""

import sys
from fractions import Fraction

import ezdxf


def loops_of(hatch):
    for path in hatch.paths:
        if hasattr(path, "vertices"):
            yield [(v[0], v[1]) for v in path.vertices]
        else:
            yield [(e.start[0], e.start[1]) for e in path.edges]


def orientation(p, q, r):
    """The sign of the turn p -> q -> r, exactly."""
    px, py, qx, qy, rx, ry = (Fraction(c) for c in (p[0], p[1], q[0], q[1], r[0], r[1]))
    d = (qx - px) * (ry - py) - (qy - py) * (rx - px)
    return (d > 0) - (d < 0)


def on_segment(p, a, b):
    """p on the closed segment a-b, given the three are collinear."""
    return min(a[0], b[0]) <= p[0] <= max(a[0], b[0]) and min(a[1], b[1]) <= p[1] <= max(a[1], b[1])


def segments_meet(a, b, c, d):
    o1, o2, o3, o4 = orientation(a, b, c), orientation(a, b, d), orientation(c, d, a), orientation(c, d, b)
    if o1 * o2 < 0 and o3 * o4 < 0:
        return True
    return ((o1 == 0 and on_segment(c, a, b)) or (o2 == 0 and on_segment(d, a, b))
            or (o3 == 0 and on_segment(a, c, d)) or (o4 == 0 and on_segment(b, c, d)))


def loop_fault(points):
    if len(points) > 1 and points[0] == points[-1]:
        points = points[:-1]
    n = len(points)
    if n < 3:
        return "%d vertices" % n
    if len(set(points)) != n:
        return "a repeated vertex"
    edges = [(points[k], points[(k + 1) % n]) for k in range(n)]
    # Neighbouring edges meet at their shared vertex only: not running back along each other.
    for k in range(n):
        a, b = edges[k]
        c = edges[(k + 1) % n][1]
        if orientation(a, b, c) == 0:
            back = (b[0] - a[0]) * (c[0] - b[0]) + (b[1] - a[1]) * (c[1] - b[1])
            if back < 0:
                return "edges %d and %d run back along each other at %r" % (k, (k + 1) % n, b)
    # Other edges do not meet at all: a sweep along x with the boxes first.
    order = sorted(range(n), key=lambda k: min(edges[k][0][0], edges[k][1][0]))
    active = []
    for k in order:
        a, b = edges[k]
        left = min(a[0], b[0])
        active = [j for j in active if max(edges[j][0][0], edges[j][1][0]) >= left]
        low, high = min(a[1], b[1]), max(a[1], b[1])
        for j in active:
            c, d = edges[j]
            if max(c[1], d[1]) < low or min(c[1], d[1]) > high:
                continue
            if abs(j - k) == 1 or abs(j - k) == n - 1:
                continue
            if segments_meet(a, b, c, d):
                return "edges %d and %d meet near %r" % (min(j, k), max(j, k), a)
        active.append(k)
    return None


def hatch_polygon_fault(loops):
    """Why the hatch's loops, filled even-odd, are not a valid (multi)polygon as a GIS builds it: each
    loop inside an odd number of others is a hole of the smallest loop holding it; None when valid
    or when shapely is not installed."""
    try:
        from shapely.geometry import MultiPolygon, Point, Polygon
        from shapely.validation import explain_validity
    except ImportError:
        return None
    rings = [Polygon(points) for points in loops if len(points) >= 3]
    rings.sort(key=lambda r: r.area, reverse=True)
    inside = []
    for k, ring in enumerate(rings):
        probe = ring.representative_point()
        inside.append([j for j in range(k) if rings[j].contains(probe)])
    shells = {}
    for k in range(len(rings)):
        if len(inside[k]) % 2 == 0:
            shells[k] = []
        else:
            shells[max(inside[k], key=lambda j: len(inside[j]))].append(k)
    polygons = [Polygon(rings[k].exterior.coords, [rings[h].exterior.coords for h in holes]) for k, holes in shells.items()]
    shape = MultiPolygon(polygons)
    return None if shape.is_valid else explain_validity(shape)


def even_odd_area(loops):
    """The area the loops fill even-odd, as one shapely geometry (None without shapely)."""
    try:
        from shapely.geometry import Polygon
        from shapely.validation import make_valid
    except ImportError:
        return None
    shape = None
    for points in loops:
        if len(points) < 3:
            continue
        ring = make_valid(Polygon(points))
        shape = ring if shape is None else shape.symmetric_difference(ring)
    return shape


def white_area(outline_file, hatch_loops):
    """The area inside the outline under no hatch."""
    try:
        from shapely.geometry import Polygon
        from shapely.ops import unary_union
    except ImportError:
        return 0.0
    with open(outline_file) as f:
        outline = Polygon([tuple(float(c) for c in line.split()) for line in f if line.strip()])
    shapes = [s for s in (even_odd_area(loops) for loops in hatch_loops) if s is not None]
    covered = unary_union(shapes) if shapes else None
    return outline.area if covered is None else outline.difference(covered).area


def zero_length_segments(doc):
    count = 0
    for line in doc.modelspace().query("LWPOLYLINE POLYLINE"):
        points = [(p[0], p[1]) for p in line.get_points("xy")] if line.dxftype() == "LWPOLYLINE" \
            else [(v.dxf.location[0], v.dxf.location[1]) for v in line.vertices]
        if line.closed and points:
            points.append(points[0])
        count += sum(1 for a, b in zip(points, points[1:]) if (a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2 < 1e-12)
    return count


def check(drawing, outline):
    doc = ezdxf.readfile(drawing)
    hatches = loops = 0
    faults = []
    invalid = []
    hatch_loops = []
    for hatch in doc.modelspace().query("HATCH"):
        hatches += 1
        points_of_loops = list(loops_of(hatch))
        hatch_loops.append(points_of_loops)
        for points in points_of_loops:
            loops += 1
            fault = loop_fault(points)
            if fault:
                faults.append("a loop of %d vertices on the layer %s: %s" % (len(points), hatch.dxf.layer, fault))
        if not faults:
            fault = hatch_polygon_fault(points_of_loops)
            if fault:
                invalid.append("a hatch of %d loops on the layer %s: %s" % (len(points_of_loops), hatch.dxf.layer, fault))
    white = white_area(outline, hatch_loops) if outline else 0.0
    print("hatches %d loops %d faults %d invalid %d zero-length %d white %.9f"
          % (hatches, loops, len(faults), len(invalid), zero_length_segments(doc), white))
    for fault in (faults + invalid)[:20]:
        print(fault)


def main():
    try:
        import shapely  # noqa: F401
    except ImportError:
        print("shapely missing", file=sys.stderr)
    outline = None
    arguments = iter(sys.argv[1:])
    for argument in arguments:
        if argument == "--outline":
            outline = next(arguments)
        else:
            check(argument, outline)


main()
