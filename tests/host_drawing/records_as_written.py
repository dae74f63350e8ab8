"""Drawings of other writers' styles, to save unchanged: every record comes back as written.

  records_as_written.py DIR    writes the drawings into DIR and prints their names

The drawings of other programs (tests/host_files/other_programs_drawings.py) and, made with ezdxf
in each version and then written as other writers write: handles in lower case, integers
right-aligned in their places, a layer's line type before its colour, 2D polylines whose vertices
have no owner, no z and whose polyline says nothing of following vertices, a multi-line text with
both its direction and its rotation, a light polyline of one width, reals written without a
point, an R12 drawing without handles; and the files of other writers kept beside the tests.
"""

import re
import sys
from pathlib import Path

import ezdxf

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "host_files"))
import other_programs_drawings  # noqa: E402

VERSIONS = ["R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"]


def drawing(version):
    doc = ezdxf.new(version)
    doc.layers.new("WALLS", dxfattribs={"color": 3, "linetype": "DASHED" if "DASHED" in doc.linetypes else "CONTINUOUS"})
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 3), dxfattribs={"layer": "WALLS"})
    msp.add_circle((5, 5), 2.5)
    msp.add_text("label", dxfattribs={"insert": (1, 1), "height": 2.5})
    line = msp.add_polyline2d([(0, 0), (10, 0), (10, 10)])
    line.vertices[0].dxf.bulge = 0.5
    if version != "R12":
        msp.add_lwpolyline([(0, 20), (10, 20), (10, 30)], dxfattribs={"const_width": 0.5})
        text = msp.add_mtext("turned\\Ptwice", dxfattribs={"insert": (20, 0), "char_height": 2.5, "rotation": 30})
        text.dxf.text_direction = (0.8660254037844387, 0.5, 0.0)
    block = doc.blocks.new("MARK")
    block.add_circle((0, 0), 1)
    block.add_attdef("NUM", (0, 0), dxfattribs={"height": 1})
    ref = msp.add_blockref("MARK", (30, 30))
    ref.add_attrib("NUM", "12", (30, 30))
    return doc


def lower_case_handles(data):
    """Handles in lower case, as JavaScript libraries write them."""
    lines = data.split(b"\n")
    for i in range(0, len(lines) - 1, 2):
        code = lines[i].strip()
        if code in (b"5", b"105", b"330", b"340", b"350", b"360", b"390") or code.startswith(b"33") or code.startswith(b"34"):
            lines[i + 1] = lines[i + 1].lower()
    return b"\n".join(lines)


def padded_integers(data):
    """Integers right-aligned in the places of their group, as AutoCAD writes them."""
    lines = data.split(b"\n")
    for i in range(0, len(lines) - 1, 2):
        code = int(lines[i].strip() or -1)
        if 60 <= code <= 99 or 170 <= code <= 179 or 270 <= code <= 289:
            width = 6 if code < 90 or code >= 170 else 9
            if 280 <= code <= 289 or 290 <= code <= 299:
                width = 3
            lines[i + 1] = lines[i + 1].strip().rjust(width)
    return b"\n".join(lines)


def linetype_before_colour(data):
    """A layer's line type before its colour."""
    return re.sub(rb"\n 62\n([ -]*\d+)\n  6\n([^\n]*)\n", rb"\n  6\n\2\n 62\n\1\n", data)


def bare_vertices(data):
    """2D polyline vertices without an owner or a z, the polyline without "66 1"."""
    data = re.sub(rb"(\n  0\nVERTEX\n  5\n[0-9A-Fa-f]+\n)330\n[0-9A-Fa-f]+\n", rb"\1", data)
    data = re.sub(rb"(\n  0\nSEQEND\n  5\n[0-9A-Fa-f]+\n)330\n[0-9A-Fa-f]+\n", rb"\1", data)
    data = re.sub(rb"(\nAcDb2dVertex\n 10\n[^\n]*\n 20\n[^\n]*\n) 30\n[^\n]*\n", rb"\1", data)
    return re.sub(rb"(\nAcDb2dPolyline\n) 66\n[ ]*1\n", rb"\1", data)


def real_code(code):
    return 10 <= code <= 59 or 110 <= code <= 149 or 210 <= code <= 239 or 460 <= code <= 469 or 1010 <= code <= 1059


def points_without_decimals(data):
    """Reals of whole values written without a point ("20\\n3"), as JavaScript libraries write them."""
    lines = data.split(b"\n")
    for i in range(0, len(lines) - 1, 2):
        code = int(lines[i].strip() or -1)
        if real_code(code) and re.fullmatch(rb"-?\d+\.0", lines[i + 1]):
            lines[i + 1] = lines[i + 1][:-2]
    return b"\n".join(lines)


def one_line_of_whole_reals(data):
    """One line's end written "21\\n3" in a file whose other reals have their point."""
    return data.replace(b"\n 21\n3.0\n", b"\n 21\n3\n", 1)


STYLES = {"lower_handles": lower_case_handles, "padded": padded_integers, "linetype_first": linetype_before_colour,
          "bare_vertices": bare_vertices, "whole_reals": points_without_decimals, "one_whole_real": one_line_of_whole_reals}


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    names = []
    for case in other_programs_drawings.CASES:
        case(out / (case.__name__ + ".dxf"))
        names.append(case.__name__)
    for version in VERSIONS:
        path = out / ("ezdxf_%s.dxf" % version)
        drawing(version).saveas(path)
        names.append(path.stem)
        plain = path.read_bytes().replace(b"\r\n", b"\n")
        for style, change in STYLES.items():
            styled = out / ("ezdxf_%s_%s.dxf" % (version, style))
            styled.write_bytes(change(plain))
            names.append(styled.stem)
    # R12 without handles, its reals of whole values without a point.
    doc = drawing("R12")
    doc.header["$HANDLING"] = 0
    path = out / "r12_without_handles.dxf"
    doc.saveas(path)
    data = path.read_bytes().replace(b"\r\n", b"\n")
    data = re.sub(rb"\n  5\n[0-9A-F]+\n", b"\n", data)
    data = re.sub(rb"\n105\n[0-9A-F]+\n", b"\n", data)
    data = re.sub(rb"\n  9\n\$HANDSEED\n  5\n[0-9A-F]+\n", b"\n", data)
    path.write_bytes(points_without_decimals(data))
    names.append(path.stem)
    # The files of other writers kept beside the tests.
    for fixture in sorted((Path(__file__).resolve().parent.parent / "host_files" / "fixtures").glob("*.dxf")):
        (out / fixture.name).write_bytes(fixture.read_bytes())
        names.append(fixture.stem)
    print("\n".join(names))


if __name__ == "__main__":
    main()
