"""Drawings as other CAD programs and DXF libraries write them, made with ezdxf, and what ezdxf
reads in a drawing, to compare a drawing the host saved with the one it opened.

  other_programs_drawings.py make DIR        writes one small drawing per case into DIR, prints their names
  other_programs_drawings.py compare A B     prints what drawing A holds that drawing B lacks or holds otherwise
  other_programs_drawings.py drawn FILE      prints the types of the model space's entities in the order ezdxf draws them
"""

import re
import sys
from pathlib import Path

import ezdxf
from ezdxf import recover, reorder
from ezdxf.acis import api as acis
from ezdxf.render import forms


def text_replace(path, old, new, count=1):
    data = path.read_bytes()
    assert data.count(old) >= count, (path, old)
    path.write_bytes(data.replace(old, new, count))


# ----------------------------------------------------------------- the drawings

def comment_first(path):
    """A comment line (group 999) before the first section, as several libraries write."""
    doc = ezdxf.new("R2010")
    doc.modelspace().add_line((0, 0), (10, 0))
    doc.saveas(path)
    path.write_bytes(b"999\nwritten by a DXF library\n" + path.read_bytes())


def r12_dimension_style(path):
    """An R12 drawing: its dimension styles have the arrow block's name in group 5."""
    doc = ezdxf.new("R12")
    doc.dimstyles.new("ARCH")
    doc.modelspace().add_line((0, 0), (10, 5))
    doc.saveas(path)
    data = path.read_bytes().replace(b"\r\n", b"\n")
    # ezdxf gives R12 dimension styles a handle (105); R12 writers give the arrow block's name in 5.
    data = re.sub(rb"\n  0\nDIMSTYLE\n105\n[0-9A-F]+\n", b"\n  0\nDIMSTYLE\n  5\n\n", data)
    path.write_bytes(data)


def reference_layers_and_point_circle(path):
    """Layers of an attached reference ("SITE|WALLS"), a name with a leading blank, a circle of no radius."""
    doc = ezdxf.new("R2013")
    doc.add_xref_def("site.dxf", "SITE")
    walls = doc.layers.new("SITE_WALLS", dxfattribs={"color": 3})
    walls.dxf.flags = 16 | 32   # of a reference, resolved
    doc.layers.new("LEADING_BLANK")
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "SITE_WALLS"})
    msp.add_line((0, 5), (10, 5), dxfattribs={"layer": "LEADING_BLANK"})
    msp.add_circle((5, 5), radius=1)
    msp.add_circle((3, 3), radius=0)
    doc.saveas(path)
    text_replace(path, b"SITE_WALLS", b"SITE|WALLS", 2)
    text_replace(path, b"\nLEADING_BLANK", b"\n LEADING_BLANK", 2)


def hatch_patterns(path):
    """Hatches with a pattern's scale and angle, its lines, and seed points."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    hatch = msp.add_hatch(color=1)
    hatch.set_pattern_fill("ANSI31", scale=3.0, angle=15.0)
    hatch.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True)
    hatch.set_seed_points([(5, 5), (2, 2)])
    solid = msp.add_hatch(color=2)
    solid.paths.add_polyline_path([(20, 0), (30, 0), (30, 10)], is_closed=True)
    doc.saveas(path)


def hatch_edge_paths(path):
    """Hatches bounded by edge paths (lines, arcs both ways round, a whole circle, elliptic arcs,
    splines with and without fit points), mixed with polyline paths, linked to their source
    boundaries, with seed points; solid, pattern and gradient fills."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    edges = msp.add_hatch(color=3)
    edge = edges.paths.add_edge_path()
    edge.add_line((0, 0), (10, 0))
    edge.add_arc((10, 5), radius=5, start_angle=270, end_angle=90)
    edge.add_line((10, 10), (0, 10))
    edge.add_arc((0, 5), radius=5, start_angle=270, end_angle=90, ccw=False)
    curves = msp.add_hatch()
    curves.set_pattern_fill("ANSI31", scale=0.5, angle=30.0)
    outer = curves.paths.add_edge_path(flags=1)
    outer.add_ellipse((25, 5), major_axis=(5, 0), ratio=0.5, start_angle=0, end_angle=180)
    outer.add_spline(control_points=[(20, 5), (21, 2), (24, 0), (27, 1), (30, 5)], degree=3)
    inner = curves.paths.add_polyline_path([(24, 4), (26, 4), (25, 6)], is_closed=True, flags=16)
    curves.set_seed_points([(25, 3)])
    fitted = curves.paths.add_edge_path(flags=16)
    fitted.add_spline(fit_points=[(22, 2), (23, 1), (24, 2)], control_points=[(22, 2), (22.5, 0.8), (23.5, 0.8), (24, 2)],
                      knot_values=[0, 0, 0, 0, 1, 1, 1, 1], degree=3)
    fitted.add_line((24, 2), (22, 2))
    circle = msp.add_circle((40, 5), radius=4)
    box = msp.add_lwpolyline([(34, -1), (46, -1), (46, 11), (34, 11)], close=True)
    linked = msp.add_hatch()
    linked.dxf.associative = 1
    linked.set_gradient((255, 0, 0), (0, 0, 255), rotation=45.0)
    whole = linked.paths.add_edge_path(flags=1)
    whole.add_arc((40, 5), radius=4, start_angle=0, end_angle=360)
    whole.source_boundary_objects = [circle.dxf.handle]
    frame = linked.paths.add_polyline_path([(34, -1), (46, -1), (46, 11), (34, 11)], is_closed=True, flags=1)
    frame.source_boundary_objects = [box.dxf.handle]
    ellipse = msp.add_hatch(color=5)
    ellipse.paths.add_edge_path().add_ellipse((60, 5), major_axis=(0, 6), ratio=0.4, start_angle=0, end_angle=360)
    doc.saveas(path)


def multiline_texts(path):
    """Multi-line texts turned by a direction vector, with their line spacing and flow, and in columns."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    turned = msp.add_mtext("turned by its direction", dxfattribs={"insert": (0, 0), "char_height": 2.5})
    turned.dxf.text_direction = (0.0, 1.0, 0.0)
    turned.dxf.line_spacing_factor = 1.5
    turned.dxf.line_spacing_style = 2
    turned.dxf.flow_direction = 3
    msp.add_mtext_static_columns(["first column", "second column"], width=20, gutter_width=2, height=30,
                                 dxfattribs={"insert": (0, 50)})
    doc.saveas(path)


def entity_properties(path):
    """Line weight, line type scale and transparency of entities."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    for i in range(3):
        line = msp.add_line((0, i), (10, i), dxfattribs={"lineweight": 35, "ltscale": 0.3})
        line.transparency = 0.5
    circle = msp.add_circle((0, 0), 3, dxfattribs={"ltscale": 0.3, "thickness": 2.0})
    circle.transparency = 0.25
    doc.saveas(path)


def insert_array(path):
    """An array of inserts (MINSERT): 5 rows by 5 columns."""
    doc = ezdxf.new("R2018")
    block = doc.blocks.new("MARK")
    block.add_circle((0, 0), 0.5)
    ref = doc.modelspace().add_blockref("MARK", (0, 0))
    ref.grid(size=(5, 5), spacing=(2, 3))
    doc.saveas(path)


def solid_bodies(path):
    """A 3D solid of DXF 2013+: its body in the ACDSDATA section."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    solid = msp.add_3dsolid()
    acis.export_dxf(solid, [acis.body_from_mesh(forms.cube())])
    doc.saveas(path)


def table_record_data(path):
    """Extension dictionaries and extended data of layers and blocks, layer states, a draw order, geolocation."""
    doc = ezdxf.new("R2018")
    doc.appids.new("CADTEST")
    doc.layers.head.new_extension_dict().add_xrecord("CADTEST_LAYER_STATES").reset([(1, "a state")])
    layer = doc.layers.new("WALLS")
    layer.transparency = 0.4
    layer.description = "the walls"
    layer.set_xdata("CADTEST", [(1000, "layer data")])
    layer.new_extension_dict().add_xrecord("CADTEST_NOTE").reset([(1, "layer note")])
    block = doc.blocks.new("MARK")
    block.add_circle((0, 0), 1)
    block.block_record.set_xdata("CADTEST", [(1000, "block data"), (1070, 7)])
    block.block_record.new_extension_dict().add_xrecord("CADTEST_BLOCK").reset([(1, "block note")])
    msp = doc.modelspace()
    first = msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "WALLS"})
    second = msp.add_line((0, 1), (10, 1))
    third = msp.add_blockref("MARK", (5, 5))
    msp.set_redraw_order([(first.dxf.handle, "30"), (second.dxf.handle, "10"), (third.dxf.handle, "20")])
    geodata = msp.new_geodata()
    geodata.dxf.design_point = (0, 0, 0)
    geodata.dxf.reference_point = (30.5, 50.25, 0)
    doc.saveas(path)


def handles_in_extended_data(path):
    """Extended data naming other objects by handle (group 1005), and handles far from 1."""
    doc = ezdxf.new("R2018")
    doc.appids.new("CADTEST")
    msp = doc.modelspace()
    lines = [msp.add_line((0, i), (10, i)) for i in range(3)]
    for a, b in zip(lines, lines[1:]):
        a.set_xdata("CADTEST", [(1000, "next"), (1005, b.dxf.handle)])
    doc.saveas(path)


def paper_viewports(path):
    """A layout's viewport with its zoom lock, frozen layers, status and grid and snap spacing."""
    doc = ezdxf.new("R2018")
    doc.layers.new("HIDDEN_HERE")
    doc.modelspace().add_line((0, 0), (100, 100), dxfattribs={"layer": "HIDDEN_HERE"})
    layout = doc.layouts.get("Layout1")
    vp = layout.add_viewport(center=(100, 100), size=(80, 60), view_center_point=(50, 50), view_height=120)
    vp.dxf.flags = vp.dxf.flags | 16384 | 32   # zoom locked, grid on
    vp.dxf.grid_spacing = (5, 5)
    vp.dxf.snap_spacing = (2.5, 2.5)
    vp.frozen_layers = ["HIDDEN_HERE"]
    doc.saveas(path)


def external_reference(path):
    """An attached external reference: a block with its flags and path."""
    doc = ezdxf.new("R2018")
    doc.add_xref_def("plans/site.dxf", "SITE")
    doc.modelspace().add_blockref("SITE", (0, 0))
    doc.saveas(path)


def no_standard_dimension_style(path):
    """A drawing without a dimension style table, saved without one (the host draws no dimension)."""
    doc = ezdxf.new("R2018")
    doc.modelspace().add_line((0, 0), (1, 1))
    doc.saveas(path)
    data = path.read_bytes()
    table = re.search(rb"\n  0\nTABLE\n  2\nDIMSTYLE\n.*?\n  0\nENDTAB", data, re.S)
    assert table, path
    path.write_bytes(data[:table.start()] + data[table.end():])


def text_with_nul(path):
    """A text holding an escaped NUL, and entities far from the origin."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    msp.add_text("before NUL after", dxfattribs={"insert": (0, 0)})
    msp.add_line((1e6, 1e6), (1e6 + 10, 1e6))
    doc.saveas(path)
    text_replace(path, b"before NUL after", b"before\\U+0000after")


def handles_of_the_highest_bit(path):
    """Handles with the highest bit set, one of them equal to another but for that bit."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    first = msp.add_line((0, 0), (10, 0))
    second = msp.add_line((0, 1), (10, 1))
    third = msp.add_line((0, 2), (10, 2))
    doc.saveas(path)
    data = path.read_bytes()
    for line, handle in ((first, b"D9B071D01A0ACD22"), (second, b"8000000000000030"), (third, b"30")):
        data = data.replace(b"\n  5\n%s\n" % line.dxf.handle.encode(), b"\n  5\n%s\n" % handle, 1)
    path.write_bytes(data)


def polyline_vertices_and_attributes(path):
    """A 2D polyline's vertices and an insert's attributes with their ends (SEQEND), an attribute's
    version and the lock of its position."""
    doc = ezdxf.new("R2018")
    block = doc.blocks.new("TAGGED")
    block.add_attdef("NAME", (0, 0)).dxf.lock_position = 1
    msp = doc.modelspace()
    msp.add_polyline2d([(0, 0), (10, 0), (10, 10)])
    ref = msp.add_blockref("TAGGED", (5, 5))
    ref.add_attrib("NAME", "first", (5, 5)).dxf.lock_position = 1
    doc.saveas(path)


def null_draw_order_entry(path):
    """A draw order with an entry of no entity ("331 0"), as drawings of hatches around texts hold."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    first = msp.add_line((0, 0), (10, 0))
    second = msp.add_line((0, 1), (10, 1))
    msp.set_redraw_order([(first.dxf.handle, "20"), (second.dxf.handle, "10")])
    doc.saveas(path)
    text_replace(path, b"331\n%s\n" % first.dxf.handle.encode(), b"331\n0\n  5\n30\n331\n%s\n" % first.dxf.handle.encode())


def after_the_end(path):
    """Bytes after "0 EOF" (a file padded by its transfer)."""
    doc = ezdxf.new("R2018")
    doc.modelspace().add_line((0, 0), (10, 0))
    doc.saveas(path)
    path.write_bytes(path.read_bytes() + b"\x1a\x00\x00padding")


def r12_later_blocks(path):
    """An R12 chain of blocks, each inserting one defined after it; line types BYBLOCK and an
    explicit CONTINUOUS the table lacks; a spline-fit polyline with its frame."""
    doc = ezdxf.new("R12")
    c2 = doc.blocks.new("C2")
    c2.add_line((0, 0), (1, 1), dxfattribs={"linetype": "BYBLOCK"})
    c1 = doc.blocks.new("C1")
    c1.add_blockref("C2", (1, 0))
    c0 = doc.blocks.new("C0")
    c0.add_blockref("C1", (2, 0))
    msp = doc.modelspace()
    msp.add_blockref("C0", (0, 0))
    msp.add_line((0, 5), (10, 5), dxfattribs={"linetype": "CONTINUOUS"})
    fit = msp.add_polyline2d([(0, 0), (5, 5), (10, 0)], dxfattribs={"flags": 4})
    for v in fit.vertices:
        v.dxf.flags = 16
    fit.append_vertex((2.5, 3.0), dxfattribs={"flags": 8})
    doc.saveas(path)
    data = path.read_bytes()
    # ezdxf writes the blocks in their order of making: C2, C1, C0; put each after its user.
    blocks = {}
    for name in (b"C2", b"C1", b"C0"):
        start = data.index(b"\n  0\nBLOCK\n", data.index(b"\n  2\nBLOCKS\n"))
        end = data.index(b"\n  0\nENDBLK\n", start)
        end = data.index(b"\n  0\n", end + 1)
        blocks[name] = data[start:end]
        data = data[:start] + data[end:]
    at = data.index(b"\n  0\nENDSEC\n", data.index(b"\n  2\nBLOCKS\n"))
    data = data[:at] + blocks[b"C0"] + blocks[b"C1"] + blocks[b"C2"] + data[at:]
    data = re.sub(rb"\n  0\nLTYPE\n(  5\n[0-9A-F]+\n)?  2\nCONTINUOUS\n.*?(?=\n  0\n)", b"", data, flags=re.S)
    path.write_bytes(data)


def cyrillic_without_code_page(path):
    """An R2000 drawing in Windows-1251 that does not name its code page."""
    doc = ezdxf.new("R2000")
    doc.layers.new("SLOI")
    doc.modelspace().add_text("TEKST", dxfattribs={"layer": "SLOI"})
    doc.saveas(path)
    data = path.read_bytes().replace(b"SLOI", "Слой".encode("cp1251")).replace(b"TEKST", "Текст".encode("cp1251"))
    data = re.sub(rb"  9\r?\n\$DWGCODEPAGE\r?\n  3\r?\n[^\r\n]*\r?\n", b"", data)
    path.write_bytes(data)


def latin_and_escapes_without_code_page(path):
    """An R2004 drawing that names no code page: Windows-1252 letters and Greek ones as escapes."""
    doc = ezdxf.new("R2004")
    doc.layers.new("LAYERNAME")
    doc.header["$CLAYER"] = "LAYERNAME"
    doc.modelspace().add_text("LAYERNAME", dxfattribs={"layer": "LAYERNAME"})
    doc.saveas(path)
    name = "\\U+039B\\U+0391\\U+0393\\U+0395\\U+03A1".encode() + "ÄÜÖ".encode("cp1252")
    data = path.read_bytes().replace(b"LAYERNAME", name)
    data = re.sub(rb"  9\r?\n\$DWGCODEPAGE\r?\n  3\r?\n[^\r\n]*\r?\n", b"", data)
    path.write_bytes(data)


def cyrillic_code_page(path):
    """An R2000 drawing in ANSI_1251, as it says."""
    doc = ezdxf.new("R2000")
    doc.layers.new("SLOI")
    doc.modelspace().add_text("TEKST", dxfattribs={"layer": "SLOI"})
    doc.saveas(path)
    data = path.read_bytes().replace(b"SLOI", "Слой".encode("cp1251")).replace(b"TEKST", "Текст".encode("cp1251"))
    data = re.sub(rb"(\$DWGCODEPAGE\r?\n  3\r?\n)[^\r\n]*", rb"\1ANSI_1251", data)
    path.write_bytes(data)


def flags_colours_and_frames(path):
    """Line type generation of a polyline, palette indices beside true colours, a text frame, an
    insert of z scale 0, an escape split between the chunks of a long multi-line text."""
    doc = ezdxf.new("R2018")
    doc.layers.new("TRUE", dxfattribs={"color": 7}).rgb = (10, 20, 30)
    doc.blocks.new("FLAT").add_line((0, 0), (1, 1))
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (10, 0), (10, 10)], dxfattribs={"flags": 128})
    line = msp.add_line((0, 0), (5, 5), dxfattribs={"color": 250})
    line.rgb = (200, 100, 50)
    framed = msp.add_mtext("framed", dxfattribs={"insert": (0, 20)})
    framed.dxf.bg_fill = 16 | 1
    framed.dxf.bg_fill_color = 1
    framed.dxf.box_fill_scale = 1.5
    msp.add_blockref("FLAT", (0, 0), dxfattribs={"zscale": 0.0})
    doc.saveas(path)


def escape_split_between_chunks(path):
    """An R2000 multi-line text whose escape of a letter goes on from one chunk to the next."""
    doc = ezdxf.new("R2000")
    doc.modelspace().add_mtext("MTEXTBODY", dxfattribs={"insert": (0, 40)})
    doc.saveas(path)
    text_replace(path, b"  1\nMTEXTBODY", b"  3\n" + b"x" * 245 + b"\\U+04\n  1\n40\\U+0430\\U+0437")


def kept_handles_and_dictionaries(path):
    """A layer's plot style naming an object the file lacks, a root dictionary entry of a missing
    object, dictionaries that own their entries (hard owner), block records without a layout."""
    doc = ezdxf.new("R2018")
    doc.layers.new("PLOTTED")
    doc.modelspace().add_line((0, 0), (1, 1), dxfattribs={"layer": "PLOTTED"})
    doc.rootdict.dxf.hard_owned = 1
    doc.saveas(path)
    data = path.read_bytes()
    data = re.sub(rb"(\n  2\nPLOTTED\n(?:.*?\n)*?390\n)[0-9A-F]+\n", rb"\g<1>FFFF0\n", data, count=1)
    data = data.replace(b"\n  3\nACAD_GROUP\n", b"\n  3\nMISSING_THING\n350\nFFFF1\n  3\nACAD_GROUP\n", 1)
    path.write_bytes(data)


def r12_saved_as_r12(path):
    """An R12 drawing of a layer, a text, a closed polyline and an insert with an attribute: saved as R12 again."""
    doc = ezdxf.new("R12")
    doc.layers.new("WALLS", dxfattribs={"color": 3})
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 5), dxfattribs={"layer": "WALLS"})
    msp.add_text("R12", dxfattribs={"height": 1.0, "insert": (1, 1)})
    msp.add_polyline2d([(0, 0), (3, 0), (3, 3)], close=True)
    block = doc.blocks.new("MARK")
    block.add_circle((0, 0), 0.5)
    block.add_attdef("NAME", (0.6, 0), dxfattribs={"height": 0.3})
    msp.add_blockref("MARK", (8, 8)).add_attrib("NAME", "M1", (8.6, 8))
    doc.saveas(path)


def pairs(*items):
    """DXF text of (code, value) pairs, as a small library writes it."""
    return "".join("%3d\n%s\n" % item for item in items)


def without_version_nor_handles(path):
    """As small libraries write: no version, no handles; a block on a layer of its own and with a
    blank path, lines of thickness 0, block references with scales of 1 and turns of 360° and
    -135° written out."""
    path.write_text(
        pairs((0, "SECTION"), (2, "HEADER"), (9, "$INSUNITS"), (70, 4), (0, "ENDSEC"),
              (0, "SECTION"), (2, "TABLES"), (0, "TABLE"), (2, "LAYER"), (70, 1),
              (0, "LAYER"), (2, "MARKS"), (70, 0), (62, 3), (6, "CONTINUOUS"), (0, "ENDTAB"), (0, "ENDSEC"),
              (0, "SECTION"), (2, "BLOCKS"), (0, "BLOCK"), (8, "MARKS"), (2, "MARK"), (70, 0),
              (10, "0.0"), (20, "0.0"), (30, "0.0"), (3, "MARK"), (1, " "),
              (0, "LINE"), (8, "MARKS"), (10, "0.0"), (20, "0.0"), (11, "1.0"), (21, "1.0"), (39, 0), (62, 0),
              (0, "ENDBLK"), (8, "MARKS"), (0, "ENDSEC"),
              (0, "SECTION"), (2, "ENTITIES"),
              (0, "LINE"), (8, "0"), (10, "0.0"), (20, "0.0"), (11, "5.0"), (21, "0.0"), (39, 0), (62, 0),
              (0, "INSERT"), (8, "0"), (2, "MARK"), (10, "2.0"), (20, "2.0"), (30, "0.0"),
              (41, "1.0"), (42, "-1.0"), (43, "1.0"), (50, "360.0"),
              (0, "INSERT"), (8, "0"), (2, "MARK"), (10, "4.0"), (20, "2.0"), (30, "0.0"), (50, "-135.0"),
              (0, "ENDSEC"), (0, "EOF")))


def entities_without_version(path):
    """As small libraries write: an ENTITIES section alone, R12's records without handles (a line, a
    circle, a closed polyline with its vertices, a text in Windows-1251, which ezdxf reads as the
    format's code page gives it)."""
    path.write_bytes(
        pairs((0, "SECTION"), (2, "ENTITIES"),
              (0, "LINE"), (8, "0"), (10, "0.0"), (20, "0.0"), (30, "0.0"), (11, "5.0"), (21, "0.0"), (31, "0.0"),
              (0, "CIRCLE"), (8, "0"), (62, 1), (10, "2.0"), (20, "2.0"), (30, "0.0"), (40, "1.5"),
              (0, "POLYLINE"), (8, "0"), (66, 1), (10, "0.0"), (20, "0.0"), (30, "0.0"), (70, 1),
              (0, "VERTEX"), (8, "0"), (10, "0.0"), (20, "0.0"), (30, "0.0"),
              (0, "VERTEX"), (8, "0"), (10, "4.0"), (20, "0.0"), (30, "0.0"), (42, "0.5"),
              (0, "VERTEX"), (8, "0"), (10, "4.0"), (20, "3.0"), (30, "0.0"),
              (0, "SEQEND"), (8, "0"),
              (0, "TEXT"), (8, "0"), (10, "1.0"), (20, "1.0"), (30, "0.0"), (40, "0.5"), (1, "Текст"),
              (0, "ENDSEC"), (0, "EOF")).encode("cp1251"))


def library_groups(path):
    """Groups as a DXF library writes them: points without z, a table count of its own, the paper
    space's block start and end owned by the model space's record, an attribute definition's prompt
    with escapes in small letters."""
    doc = ezdxf.new("R2010")
    block = doc.blocks.new("TAGGED")
    block.add_attdef("NAME", (0, 0), dxfattribs={"prompt": "PROMPTTEXT"})
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 5))
    msp.add_circle((1, 1), 2)
    msp.add_blockref("TAGGED", (5, 5))
    doc.saveas(path)
    data = path.read_bytes().replace(b"\r\n", b"\n")
    data = data.replace(b"PROMPTTEXT", b"\\U+0418\\U+043c\\U+044f %%d")
    start = data.index(b"\n  2\nENTITIES\n")
    end = data.index(b"\n  0\nENDSEC\n", start)
    data = data[:start] + re.sub(rb"\n 3[01]\n0\.0\n", b"\n", data[start:end]) + data[end:]   # z of 0 left out
    data = re.sub(rb"(\n  2\nLAYER\n(?:.*\n){0,6}? 70\n)[0-9]+\n", rb"\g<1>9\n", data, count=1)
    paper = re.search(rb"\n  0\nBLOCK_RECORD\n  5\n([0-9A-F]+)\n(?:.*\n){0,6}?  2\n\*Paper_Space\n", data).group(1)
    model = re.search(rb"\n  0\nBLOCK_RECORD\n  5\n([0-9A-F]+)\n(?:.*\n){0,6}?  2\n\*Model_Space\n", data).group(1)
    data = re.sub(rb"(\n  0\n(?:BLOCK|ENDBLK)\n  5\n[0-9A-F]+\n330\n)%s\n" % paper, rb"\g<1>%s\n" % model, data)
    path.write_bytes(data)


def layout_blocks(path):
    """A line of a further layout (the entities of its block carry the space flag) and a block whose
    end is on the block's layer."""
    doc = ezdxf.new("R2010")
    doc.layers.new("MARKS")
    block = doc.blocks.new("MARK", dxfattribs={"layer": "MARKS"})
    block.add_circle((0, 0), 1)
    block.endblk.dxf.layer = "MARKS"
    doc.layouts.new("Sheet2").add_line((0, 0), (5, 5))
    doc.modelspace().add_blockref("MARK", (1, 1))
    doc.saveas(path)


def library_comments_and_lacks(path):
    """As DXF libraries write: comments before the first section and before the ends of sections,
    no drawing extents in the header, a viewport on a layer the table lacks, a multi-line text in
    columns without a line spacing style of its own, a framed one without the fill's transparency."""
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 5))
    msp.add_mtext_static_columns(["first", "second"], width=20, gutter_width=2, height=30, dxfattribs={"insert": (0, 50)})
    framed = msp.add_mtext("framed", dxfattribs={"insert": (0, 20)})
    framed.dxf.bg_fill = 16 | 1
    framed.dxf.bg_fill_color = 1
    doc.layouts.get("Layout1").add_viewport(center=(100, 100), size=(80, 60), view_center_point=(50, 50), view_height=120)
    doc.saveas(path)
    data = path.read_bytes().replace(b"\r\n", b"\n")
    data = re.sub(rb"  9\n\$EXTM(?:IN|AX)\n 10\n[^\n]*\n 20\n[^\n]*\n 30\n[^\n]*\n", b"", data)
    for name in (b"BLOCKS", b"ENTITIES"):
        end = data.index(b"\n  0\nENDSEC\n", data.index(b"\n  2\n%s\n" % name))
        data = data[:end] + b"\n999\n$" + name.lower() + data[end:]
    path.write_bytes(b"999\ndxfrw 0.5.11\n" + data)


def multiline_text_fills(path):
    """Multi-line texts with a background fill of a colour, of the window's colour and a text frame,
    with a line spacing: ezdxf writes the fill's scale before its flags."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    msp.add_mtext("filled", dxfattribs={"insert": (0, 0), "char_height": 2.5}).set_bg_color(2, scale=1.5)
    msp.add_mtext("canvas", dxfattribs={"insert": (0, 10), "char_height": 2.5}).set_bg_color("canvas", scale=2)
    msp.add_mtext("framed", dxfattribs={"insert": (0, 20), "char_height": 2.5}).set_bg_color(None, text_frame=True)
    msp.add_mtext("spaced", dxfattribs={"insert": (0, 30), "char_height": 2.5, "line_spacing_factor": 1.5,
                                        "line_spacing_style": 2})
    doc.saveas(path)


def current_layer_twice(path):
    """As dxflib writes: the current layer given twice in the header."""
    path.write_text(
        pairs((999, "dxflib 2.2.0.0"), (0, "SECTION"), (2, "HEADER"), (9, "$ACADVER"), (1, "AC1015"),
              (9, "$CLAYER"), (8, "WALLS"), (9, "$INSUNITS"), (70, 4), (9, "$CLAYER"), (8, "WALLS"), (0, "ENDSEC"),
              (0, "SECTION"), (2, "TABLES"), (0, "TABLE"), (2, "LAYER"), (70, 1),
              (0, "LAYER"), (2, "WALLS"), (70, 0), (62, 3), (6, "CONTINUOUS"), (0, "ENDTAB"), (0, "ENDSEC"),
              (0, "SECTION"), (2, "ENTITIES"),
              (0, "LINE"), (8, "WALLS"), (10, "0.0"), (20, "0.0"), (30, "0.0"), (11, "5.0"), (21, "0.0"), (31, "0.0"),
              (0, "ENDSEC"), (0, "EOF")))


def r12_paper_viewport(path):
    """An R12 drawing with a viewport in paper space, its view in the extended data R12 gives it, the
    version left out as small libraries do: saved as R12 again."""
    doc = ezdxf.new("R12")
    doc.modelspace().add_line((0, 0), (10, 10))
    doc.layout("Layout1").add_viewport(center=(5, 5), size=(8, 6), view_center_point=(5, 5), view_height=12)
    doc.saveas(path)
    text_replace(path, b"  9\n$ACADVER\n  1\nAC1009\n", b"")


def later_records_without_version(path):
    """As some exporters write: later versions' records without a header, which makes the file R12's
    (a block and its reference, lines and an arc with subclass markers and owners, the arc with a
    line weight; a light polyline with its linetype generation flag, a spline, an ellipse)."""
    entity = ((100, "AcDbEntity"), (8, "0"))
    path.write_text(
        pairs((0, "SECTION"), (2, "BLOCKS"),
              (0, "BLOCK"), (5, "44"), (100, "AcDbEntity"), (8, "0"), (100, "AcDbBlockBegin"), (2, "STAR"), (70, 0),
              (10, "0.0"), (20, "0.0"), (30, "0.0"), (3, "STAR"), (1, ""),
              (0, "LINE"), (5, "45"), *entity, (62, 256), (100, "AcDbLine"),
              (10, "0.0"), (20, "1.0"), (30, "0.0"), (11, "1.0"), (21, "-1.0"), (31, "0.0"),
              (0, "ENDBLK"), (5, "46"), *entity, (100, "AcDbBlockEnd"), (0, "ENDSEC"),
              (0, "SECTION"), (2, "ENTITIES"),
              (0, "INSERT"), (5, "47"), *entity, (100, "AcDbBlockReference"), (2, "STAR"),
              (10, "5.0"), (20, "5.0"), (30, "0.0"),
              (0, "ARC"), (5, "B484"), (330, "3706"), (100, "AcDbEntity"), (8, "Dims"), (6, "ByBlock"), (62, 0), (370, -2),
              (100, "AcDbCircle"), (10, "6.5"), (20, "3.4"), (30, "0.0"), (40, "0.76"),
              (210, "0.0"), (220, "0.0"), (230, "-1.0"), (100, "AcDbArc"), (50, "338.9"), (51, "355.1"),
              (0, "LWPOLYLINE"), (5, "215"), (330, "1F"), *entity, (100, "AcDbPolyline"), (90, 3), (70, 129), (43, "0.5"),
              (10, "0.0"), (20, "0.0"), (10, "4.0"), (20, "0.0"), (42, "0.26"), (10, "4.0"), (20, "3.0"),
              (0, "SPLINE"), (5, "3D"), (330, "157"), *entity, (100, "AcDbSpline"), (210, "0.0"), (220, "0.0"), (230, "1.0"),
              (70, 8), (71, 3), (72, 8), (73, 4), (74, 0), (42, "0.000000001"), (43, "0.0000000001"),
              *[(40, k) for k in ("0.0", "0.0", "0.0", "0.0", "1.0", "1.0", "1.0", "1.0")],
              (10, "0.0"), (20, "0.0"), (30, "0.0"), (10, "1.0"), (20, "2.0"), (30, "0.0"),
              (10, "2.0"), (20, "2.0"), (30, "0.0"), (10, "3.0"), (20, "0.0"), (30, "0.0"),
              (0, "ELLIPSE"), (5, "37c"), (330, "1F"), *entity, (6, "ByLayer"), (100, "AcDbEllipse"),
              (10, "10.0"), (20, "10.0"), (30, "0.0"), (11, "2.0"), (21, "0.0"), (31, "0.0"),
              (40, "0.5"), (41, "0.0"), (42, "6.283185"),
              (0, "ENDSEC"), (0, "EOF")))


def layer_in_another_case(path):
    """An entity on a layer named in another case than the layer's record, as LibreCAD's files have it."""
    doc = ezdxf.new("R2000")
    doc.layers.new("AUXILIARY", dxfattribs={"color": 2})
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 5), dxfattribs={"layer": "AUXILIARY"})
    msp.add_circle((2, 2), 1, dxfattribs={"layer": "AUXILIARY"})
    doc.saveas(path)
    data = path.read_bytes()
    at = data.index(b"\nLINE\n")
    path.write_bytes(data[:at] + data[at:].replace(b"  8\nAUXILIARY\n", b"  8\nauxiliary\n", 1))


def text_brought_to_front(path):
    """A text brought in front of the hatch under it: the draw order lists only the text, with a sort
    handle above every other entity's own (the others are drawn by their own handles), and an
    entry of no entity."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    msp.add_line((-5, 5), (25, 5))
    text = msp.add_text("над заливкой", dxfattribs={"height": 2.5, "insert": (2, 4)})
    hatch = msp.add_hatch(color=1)
    hatch.paths.add_polyline_path([(0, 0), (20, 0), (20, 10), (0, 10)], is_closed=True)
    msp.add_circle((10, 5), 2)
    msp.set_redraw_order([(text.dxf.handle, "FFFF")])
    doc.saveas(path)
    text_replace(path, b"331\n%s\n" % text.dxf.handle.encode(), b"331\n0\n  5\n30\n331\n%s\n" % text.dxf.handle.encode())


def solid_hatch_with_options(path):
    """A solid hatch whose pattern name holds an option after a comma ("SOLID,_O")."""
    doc = ezdxf.new("R2018")
    hatch = doc.modelspace().add_hatch(color=1)
    hatch.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True)
    doc.saveas(path)
    text_replace(path, b"\n  2\nSOLID\n", b"\n  2\nSOLID,_O\n")


def table_entity(doc, block_name, proxy):
    """The groups of an ACAD_TABLE of 2 by 2 cells drawn by the block, as DXF 2000-2007 writers write
    them: the size of its proxy graphics (92) in the entity part, then its block, style and cells
    with their values and colours."""
    record = doc.block_records.get(block_name)
    style = doc.rootdict.get("ACAD_TABLESTYLE") or doc.rootdict.get("ACAD_GROUP")
    groups = ["  0", "ACAD_TABLE", "  5", "ABC0", "330", doc.modelspace().block_record_handle, "100", "AcDbEntity",
              "  8", "0"]
    if proxy:
        groups += [" 92", "19823", "310", "0000FFFF0000"]
    groups += ["100", "AcDbBlockReference", "  2", block_name, " 10", "10.0", " 20", "20.0", " 30", "0.0",
               "100", "AcDbTable", "280", "0", "342", style.dxf.handle, "343", record.dxf.handle,
               " 11", "1.0", " 21", "0.0", " 31", "0.0", " 90", "22", " 91", "2", " 92", "2",
               " 93", "0", " 94", "0", " 95", "0", " 96", "0",
               "141", "4.0", "141", "3.0", "142", "12.0", "142", "8.0"]
    for row, column, text, colour in ((0, 0, "Марка", 1), (0, 1, "Осадка", 2), (1, 0, "Р1", 3), (1, 1, "-2.5", 5)):
        groups += ["171", "1", "172", "0", "173", "0", "174", "0", "175", "1", "176", "1", " 91", "262144",
                   "178", "0", "145", "0.0", " 92", "0", "301", "CELL_VALUE", " 93", "6", " 90", "4",
                   "  1", text, " 94", "0", "300", "", "302", text, "304", "ACVALUE_END",
                   "170", "5", " 64", str(colour), " 63", "7", "140", "1.5" if row == 0 else "1.2",
                   "283", "0", "  7", "Standard"]
    return "\n".join(groups).encode() + b"\n"


def tables_of_other_programs(path):
    """Tables as other programs write them: one with the size of its proxy graphics in group 92 of
    its entity part, one without; each drawn by its anonymous block."""
    doc = ezdxf.new("R2007")
    for name, at in (("*T1", 0), ("*T2", 30)):
        block = doc.blocks.new_anonymous_block("T")
        for x in (0, 12, 20):
            block.add_line((at + x, 0), (at + x, -7))
        block.add_text("Марка", dxfattribs={"insert": (at + 1, -3), "height": 1.5})
    marker = doc.modelspace().add_point((0, 0))
    doc.saveas(path)
    names = [b.name for b in doc.blocks if b.name.startswith("*T")]
    data = path.read_bytes().replace(b"\r\n", b"\n")
    start = data.index(b"\n  0\nPOINT\n  5\n%s\n" % marker.dxf.handle.encode())
    end = data.index(b"\n  0\n", start + 1)
    tables = table_entity(doc, names[0], True) + table_entity(doc, names[1], False).replace(b"\nABC0\n", b"\nABC1\n", 1)
    data = data[:start + 1] + tables + data[end + 1:]
    data = re.sub(rb"(\n  9\n\$HANDSEED\n  5\n)[0-9A-F]+\n", rb"\g<1>ABC2\n", data)
    path.write_bytes(data)


def extruded_text(path):
    """Texts in a plane turned away from the world's, at reals of all their digits."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    for i, extrusion in enumerate(((0.2672612419124244, 0.5345224838248488, 0.8017837257372732), (0, 0, -1))):
        msp.add_text("плоскость %d" % i, dxfattribs={"insert": (541568.2234687731 + i, 6127.118973000217, 3.14159265358979),
                                                     "height": 2.5, "extrusion": extrusion})
        aligned = msp.add_text("по центру", dxfattribs={"height": 1.25, "extrusion": extrusion, "halign": 1})
        aligned.dxf.insert = (541570.9876543211, 6130.000000000001, 0)
        aligned.dxf.align_point = (541570.9876543211, 6130.000000000001, 0)
    doc.saveas(path)


def autocad2_version(path):
    """A drawing of AutoCAD 2's version ("AC2.10"), in R12's form."""
    r10_version(path)
    text_replace(path, b"\nAC1006\n", b"\nAC2.10\n")


def r10_version(path):
    """A drawing of R10's version ("AC1006"), in R12's form."""
    doc = ezdxf.new("R12")
    doc.modelspace().add_line((0, 0), (3, 4))
    doc.modelspace().add_circle((1, 1), 2)
    doc.saveas(path)
    text_replace(path, b"\nAC1009\n", b"\nAC1006\n")


HANDLE_CODES = {5, 105, 320, 330, 331, 340, 341, 342, 343, 344, 345, 346, 347, 348, 349, 350, 360, 390, 480, 1005}


def all_handles_of_the_highest_bit(path):
    """Every handle with the highest bit set, the handle seed too, as some programs write them."""
    doc = ezdxf.new("R2018")
    doc.modelspace().add_line((0, 0), (10, 0))
    doc.saveas(path)
    lines = path.read_bytes().replace(b"\r\n", b"\n").split(b"\n")
    for i in range(0, len(lines) - 1, 2):
        code = lines[i].strip()
        value = lines[i + 1].strip()
        seed = lines[i - 1].strip() == b"$HANDSEED" if i > 0 else False
        if (code.lstrip(b"-").isdigit() and int(code) in HANDLE_CODES and value and value != b"0"
                and re.fullmatch(rb"[0-9A-Fa-f]+", value) and lines[i - 1].strip() != b"$HANDSEED") or seed:
            lines[i + 1] = b"%X" % (int(value, 16) | (1 << 63))
    path.write_bytes(b"\n".join(lines))


def groups_icons_and_view_data(path):
    """As AutoCAD writes them: an unnamed group ("*A1", flag 70 = 1, its reactor) beside a named one,
    a block's preview icon as binary extended data (1004) of its record, extended data of the
    active view and of a block's start."""
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    line = msp.add_line((0, 0), (10, 0))
    circle = msp.add_circle((5, 5), 2)
    doc.groups.new().extend([line, circle])
    doc.groups.new("WALLS", description="walls").extend([line])
    block = doc.blocks.new("ICON")
    block.add_circle((0, 0), 1)
    msp.add_blockref("ICON", (20, 0))
    doc.appids.new("PREVIEW")
    block.block_record.set_xdata("PREVIEW", [(1000, "icon"), (1004, bytes(range(40))), (1070, 2)])
    block.block.set_xdata("PREVIEW", [(1000, "block start")])
    doc.appids.new("VIEWDATA")
    doc.viewports.get("*Active")[0].set_xdata("VIEWDATA", [(1000, "saved view"), (1040, 2.5), (1010, (1, 2, 3))])
    doc.saveas(path)


def text_alignment_and_sequence_ends(path):
    """A left-aligned text with an alignment point of its own (programs pass it over), the ends of
    a polyline's vertices and of a reference's attributes on another layer and in another colour."""
    doc = ezdxf.new("R2000")
    doc.layers.new("ENDS")
    msp = doc.modelspace()
    msp.add_text("left", dxfattribs={"insert": (1, 2), "align_point": (5, 6), "height": 2})
    polyline = msp.add_polyline2d([(0, 0), (5, 0), (5, 5)])
    polyline.seqend.dxf.layer = "ENDS"
    polyline.seqend.dxf.color = 3
    block = doc.blocks.new("TAGGED")
    block.add_attdef("TAG", (0, 0))
    ref = msp.add_blockref("TAGGED", (10, 10))
    ref.add_attrib("TAG", "value", (10, 10))
    ref.seqend.dxf.color = 5
    doc.saveas(path)


def escaped_layer_names(path):
    """As AutoCAD writes a name the code page lacks: a layer named by escapes ("\\U+0421", in
    small letters), entities on it in model space and in a block, and it the current layer."""
    doc = ezdxf.new("R2000")
    doc.layers.new("Слой")
    doc.header["$CLAYER"] = "Слой"
    doc.modelspace().add_line((0, 0), (10, 0), dxfattribs={"layer": "Слой"})
    doc.blocks.new("MARK").add_circle((0, 0), 1, dxfattribs={"layer": "Слой"})
    doc.modelspace().add_blockref("MARK", (5, 5))
    doc.saveas(path)
    assert b"\\U+0421\\U+043b" in path.read_bytes()


def r14_viewport(path):
    """A sheet's viewport as R13 and R14 write it: the frame, status and number in its subclass, its
    view (and the layers frozen in it) in the extended data "MVIEW" of the application "ACAD"."""
    doc = ezdxf.new("R2000")
    doc.layers.new("HIDDEN_HERE")
    doc.modelspace().add_line((0, 0), (100, 100), dxfattribs={"layer": "HIDDEN_HERE"})
    doc.layouts.get("Layout1").add_viewport(center=(100, 100), size=(80, 60), view_center_point=(50, 50),
                                            view_height=120)
    doc.saveas(path)
    data = path.read_bytes().replace(b"\r\n", b"\n")
    view = pairs((1001, "ACAD"), (1000, "MVIEW"), (1002, "{"), (1070, 16), (1010, "0.0"), (1020, "0.0"), (1030, "0.0"),
                 (1010, "0.0"), (1020, "0.0"), (1030, "1.0"), (1040, "0.0"), (1040, "120.0"), (1040, "50.0"),
                 (1040, "50.0"), (1040, "50.0"), (1040, "0.0"), (1040, "0.0"), *[(1070, v) for v in (0, 100, 1, 3, 0, 0, 0, 0)],
                 (1040, "0.0"), (1040, "0.0"), (1040, "0.0"), (1040, "10.0"), (1040, "10.0"), (1040, "10.0"),
                 (1040, "10.0"), (1070, 0), (1002, "{"), (1003, "HIDDEN_HERE"), (1002, "}"), (1002, "}")).encode()
    start = data.index(b"AcDbViewport\n")
    view_start = data.index(b"\n 12\n", start) + 1
    data = data[:view_start] + view + data[data.index(b"\n  0\n", view_start) + 1:]
    path.write_bytes(data.replace(b"\nAC1015\n", b"\nAC1014\n", 1))


def space_flags(path):
    """Spaces' blocks whose starts have flags the host does not work out, as some programs write them."""
    doc = ezdxf.new("R2010")
    doc.modelspace().add_line((0, 0), (1, 1))
    doc.saveas(path)
    for space in (b"*Model_Space", b"*Paper_Space"):
        text_replace(path, b"AcDbBlockBegin\n  2\n%s\n 70\n0\n" % space, b"AcDbBlockBegin\n  2\n%s\n 70\n1\n" % space)


def header_without_version(path):
    """A header without a version holding variables R12 lacks ($INSUNITS, $MEASUREMENT) beside its
    own, an R12 drawing as small libraries write it."""
    path.write_text(
        pairs((0, "SECTION"), (2, "HEADER"), (9, "$INSBASE"), (10, "1.0"), (20, "2.0"), (30, "0.0"),
              (9, "$INSUNITS"), (70, 4), (9, "$TEXTSIZE"), (40, "3.5"), (9, "$MEASUREMENT"), (70, 1),
              (9, "$LIMMAX"), (10, "420.0"), (20, "297.0"), (9, "$PDMODE"), (70, 3), (9, "$CLAYER"), (8, "0"), (0, "ENDSEC"),
              (0, "SECTION"), (2, "ENTITIES"),
              (0, "LINE"), (8, "0"), (10, "0.0"), (20, "0.0"), (30, "0.0"), (11, "5.0"), (21, "0.0"), (31, "0.0"),
              (0, "ENDSEC"), (0, "EOF")))


def reals_and_escaped_layers_as_written(path):
    """Extended data of reals as some programs write them ("50" for a real, a point without its z)
    where the file writes the same value otherwise elsewhere ("50.0"); a block's start and a record
    kept whole (a mesh) on a layer named by escapes in small letters."""
    doc = ezdxf.new("R2000")
    doc.appids.new("CADTEST")
    doc.layers.new("Слой")
    msp = doc.modelspace()
    line = msp.add_line((0, 0), (50, 0))
    line.set_xdata("CADTEST", [(1000, "as written"), (1040, 50.0), (1010, (1.5, 2.0, 0.0)), (1041, 0.25)])
    doc.blocks.new("MARK", dxfattribs={"layer": "Слой"}).add_circle((0, 0), 1)
    msp.add_blockref("MARK", (5, 5))
    mesh = msp.add_mesh(dxfattribs={"layer": "Слой"})
    with mesh.edit_data() as data:
        data.vertices = [(0, 0, 0), (1, 0, 0), (1, 1, 0)]
        data.faces = [(0, 1, 2)]
    doc.saveas(path)
    data = path.read_bytes().replace(b"\r\n", b"\n")
    for old, new in ((b"1040\n50.0\n", b"1040\n50\n"), (b"1010\n1.5\n1020\n2.0\n1030\n0.0\n", b"1010\n1.5\n1020\n2\n"),
                     (b"1041\n0.25\n", b"1041\n.25\n")):
        assert data.count(old) == 1, old
        data = data.replace(old, new)
    assert data.count(b"\\U+0421\\U+043b") >= 3, data
    path.write_bytes(data)


CASES = [comment_first, r12_dimension_style, reference_layers_and_point_circle, hatch_patterns, hatch_edge_paths, multiline_texts,
         entity_properties, insert_array, solid_bodies, table_record_data, handles_in_extended_data,
         paper_viewports, external_reference, no_standard_dimension_style, text_with_nul,
         handles_of_the_highest_bit, polyline_vertices_and_attributes, null_draw_order_entry, after_the_end,
         r12_later_blocks, cyrillic_without_code_page, latin_and_escapes_without_code_page, cyrillic_code_page,
         flags_colours_and_frames, escape_split_between_chunks, kept_handles_and_dictionaries, r12_saved_as_r12,
         without_version_nor_handles, entities_without_version, library_groups, layout_blocks,
         library_comments_and_lacks, multiline_text_fills, current_layer_twice, r12_paper_viewport,
         later_records_without_version, layer_in_another_case, text_brought_to_front, solid_hatch_with_options,
         tables_of_other_programs, extruded_text, all_handles_of_the_highest_bit, r10_version,
         groups_icons_and_view_data, text_alignment_and_sequence_ends, autocad2_version, escaped_layer_names,
         r14_viewport, space_flags, header_without_version, reals_and_escaped_layers_as_written]


# ----------------------------------------------------------------- what ezdxf reads

def plain(value):
    if isinstance(value, float):
        return round(value, 9)
    if hasattr(value, "__iter__") and not isinstance(value, str):
        return tuple(plain(v) for v in value)
    return value


def xdata(e):
    if not e.xdata:
        return {}
    return {app: [(t.code, plain(t.value)) for t in tags] for app, tags in e.xdata.data.items()}


def extension(e):
    if not e.has_extension_dict:
        return None
    d = e.get_extension_dict()
    return (d.dictionary.dxf.handle, sorted((k, v.dxf.handle if hasattr(v, "dxf") else v) for k, v in d.items()))


def hatch_paths(hatch):
    """Each boundary path as ezdxf reads it: its kind and flags, its vertices or edges, its source links."""
    paths = []
    for path in hatch.paths:
        if hasattr(path, "edges"):
            shape = [(type(edge).__name__, sorted((k, plain(v)) for k, v in vars(edge).items())) for edge in path.edges]
        else:
            shape = (path.is_closed, plain([tuple(v) for v in path.vertices]))
        paths.append((type(path).__name__, path.path_type_flags, shape, list(path.source_boundary_objects)))
    return paths


def sequence_end(e):
    """The layer and colour of the end of an entity's vertices or attributes, none without one."""
    end = e.seqend
    return end and (end.dxf.layer, end.dxf.get("color"))


def entity_details(e, by_place=False):
    t = e.dxftype()
    if t == "HATCH":
        pattern = None
        if e.pattern:
            pattern = [(plain(l.angle), plain(l.base_point), plain(l.offset), plain(l.dash_length_items))
                       for l in e.pattern.lines]
        return (pattern, plain(e.seeds), hatch_paths(e))
    if t == "MTEXT":
        return (e.text, plain(e.get_rotation()), e.has_columns and e.columns.count)
    if t == "INSERT":
        return ([(a.dxf.tag, a.dxf.text) + (() if by_place else (a.dxf.handle,)) for a in e.attribs],
                sequence_end(e))
    if t == "VIEWPORT":
        return list(e.frozen_layers)
    if t == "3DSOLID":
        return len(e.sab) if e.has_binary_data else e.acis_data
    if t == "POLYLINE":
        return [plain(v.dxf.location) for v in e.vertices], sequence_end(e)
    if t == "LWPOLYLINE":
        return plain(list(e.get_points()))
    return None


TABLE_RECORDS = {"layers": "LAYER", "linetypes": "LTYPE", "styles": "STYLE", "dimstyles": "DIMSTYLE", "appids": "APPID",
                 "ucs": "UCS", "views": "VIEW", "viewports": "VPORT", "block_records": "BLOCK_RECORD"}


def written_records(path):
    """The (record type, name) pairs and the handles (group 5) the file holds, as texts."""
    lines = Path(path).read_text(encoding="utf-8", errors="replace").splitlines()
    named, handles = set(), set()
    current = None
    for code, value in zip(lines[::2], lines[1::2]):
        code = code.strip()
        if code == "0":
            current = value.strip()
        elif code == "2":
            named.add((current, value.strip()))
        elif code in ("5", "105") and current != "SECTION":   # not the header's $HANDSEED
            handles.add(value.strip().upper())
    return named, handles


def describe(path, mended=False, by_place=None):
    """What ezdxf reads in a drawing, by key: ("version",), ("header", name), (table, name),
    ("block", name), ("entity", handle), ("object", handle), ("draw order", layout); each a dict of facets. With
    mended, a file ezdxf refuses as it stands is read as its recover module mends it. In a drawing
    whose entities have no handles (by_place, found in the original and given for the drawing
    compared with it), the handles of attributes are left out."""
    try:
        doc, repaired = ezdxf.readfile(path), False
    except Exception:
        if not mended:
            raise
        (doc, _), repaired = recover.readfile(path), True
    r12 = doc.dxfversion <= "AC1009"
    # ezdxf makes up, as it reads an R12 file, what the version lacks: identifiers, block records,
    # objects, and the handles naming them; as it mends a file, the owners the file left out.
    made_up = {"owner", "material_handle", "plotstyle_handle", "layout"} if r12 else set()
    if repaired:
        made_up.add("owner")

    # Handles as the file names them, the case of their hexadecimal digits aside; one the file does
    # not hold (an entity written without a handle, a link to an object the file lacks) ezdxf made up.
    named, handles = written_records(path)
    if by_place is None:
        by_place = any(e.dxf.handle.upper() not in handles for block in doc.blocks for e in block)

    def attributes(e):
        found = {}
        for k, v in e.dxfattribs().items():
            if k in made_up:
                continue
            if isinstance(v, str) and (k in ("handle", "owner", "layout") or k.endswith("_handle")):
                v = v.upper()
                if v not in handles:
                    continue
            found[k] = plain(v)
        return found

    # The version, as ezdxf reads it: a file without one is R12's.
    records = {"by place": by_place, ("version",): {"value": doc.dxfversion}}
    text = Path(path).read_bytes()
    for name in doc.header.varnames():
        if name.encode() not in text:   # made up by ezdxf as it reads
            continue
        if name in ("$ACADVER", "$EXTMIN", "$EXTMAX", "$HANDSEED", "$TDCREATE", "$TDUPDATE", "$TDINDWG", "$TDUCREATE",
                    "$TDUUPDATE", "$DWGCODEPAGE") or (r12 and name in ("$FINGERPRINTGUID", "$VERSIONGUID")):
            continue
        records[("header", name)] = {"value": plain(doc.header[name])}
    tables = ["layers", "linetypes", "styles", "dimstyles", "appids", "ucs", "views", "viewports"]
    if not r12:
        tables.append("block_records")
    # ezdxf adds the table records and objects a drawing lacks as it reads (the "Standard" dimension
    # style, the "Defpoints" layer, dictionaries), with handles above the file's seed: not the file's.
    for table in tables:
        for entry in getattr(doc, table):
            if (TABLE_RECORDS[table], entry.dxf.name) not in named:
                continue
            found = {"attributes": attributes(entry), "xdata": xdata(entry), "extension": extension(entry)}
            if r12 and table == "dimstyles":   # an R12 dimension style has no handle
                found["attributes"].pop("handle", None)
            records[(table, entry.dxf.name)] = found
        if not r12:
            head = getattr(doc, table).head
            records[(table, "table")] = {"attributes": attributes(head), "extension": extension(head)}
    for block in doc.blocks:
        records[("block", block.name)] = {"attributes": attributes(block.block), "xdata": xdata(block.block)}
        ordinals = {}
        for e in block:
            # An entity the file wrote without a handle is found by its place among its block's.
            ordinal = ordinals[e.dxftype()] = ordinals.get(e.dxftype(), 0) + 1
            key = ("entity", e.dxf.handle.upper())
            if e.dxf.handle.upper() not in handles:
                key = ("entity", block.name, e.dxftype(), ordinal)
            records[key] = {"type": e.dxftype(), "block": block.name, "attributes": attributes(e),
                            "xdata": xdata(e), "extension": extension(e), "details": entity_details(e, by_place)}
            records[("place", block.name, e.dxftype(), ordinal)] = records[key]
    if not r12:
        for e in doc.objects:
            if e.dxf.handle not in handles:
                continue
            records[("object", e.dxf.handle)] = {"type": e.dxftype(), "attributes": attributes(e), "xdata": xdata(e),
                                                 "reactors": sorted(h.upper() for h in e.get_reactors())}
        for layout in doc.layouts:
            # The order the entities are drawn in: those listed by their sort handles, the others by
            # their own.
            listed = layout.get_redraw_order()
            if listed:
                order = [e.dxf.handle.upper() for e in reorder.ascending(layout, listed)]
                records[("draw order", layout.name)] = {"order": order}
    return records


def compare(original, saved):
    """What the original holds that the saved drawing lacks or holds otherwise. The saved one may
    hold more (the host's own additions): attributes and extended data of applications the
    original had not."""
    # An original other readers take though ezdxf refuses it as it stands (a handle written empty,
    # a header section closed twice) is compared as ezdxf mends it; the saved drawing never is.
    before = describe(original, mended=True)
    after = describe(saved, by_place=before.pop("by place"))
    after.pop("by place")
    found = []
    for key, facets in before.items():
        if key[0] == "place":
            continue
        if key[0] == "entity" and len(key) == 4:   # written without a handle: by its place
            key = ("place",) + key[1:]
        if key not in after:
            found.append("%r: missing" % (key,))
            continue
        for facet, value in facets.items():
            other = after[key].get(facet)
            if isinstance(value, dict):
                for name, item in value.items():
                    if name not in other or other[name] != item:
                        found.append("%r %s %s: %r, saved %r" % (key, facet, name, item, other.get(name, "none")))
            elif value != other:
                found.append("%r %s: %r, saved %r" % (key, facet, value, other))
    return found


def main():
    if sys.argv[1] == "make":
        folder = Path(sys.argv[2])
        for case in CASES:
            path = folder / (case.__name__ + ".dxf")
            case(path)
            print(path.name)
    elif sys.argv[1] == "drawn":
        msp = ezdxf.readfile(sys.argv[2]).modelspace()
        print(" ".join(e.dxftype() for e in reorder.ascending(msp, msp.get_redraw_order())))
    elif sys.argv[1] == "compare":
        for line in compare(sys.argv[2], sys.argv[3]):
            print("lost or changed:", line)
    elif sys.argv[1] == "describe":
        for key, facets in describe(sys.argv[2]).items():
            print(key, facets)


if __name__ == "__main__":
    main()
