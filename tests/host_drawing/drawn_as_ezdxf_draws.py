import sys, os, ezdxf
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
from ezdxf.addons.drawing import Frontend, RenderContext
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
from ezdxf.addons.drawing.properties import LayoutProperties
from ezdxf.addons.drawing.config import Configuration
from ezdxf.math import Vec2
from ezdxf.render import mleader

out, W, H = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
cases = []
def case(name, box, sheet=False, header=None, reference=None):
    def register(build):
        cases.append((name, box, sheet, header or {}, build, reference))
        return build
    return register

def square(msp, x, y, color, pattern):
    h = msp.add_hatch(color=color)
    if pattern != "SOLID":
        h.set_pattern_fill(pattern, color=color, scale=1)
    h.paths.add_polyline_path([(x, y), (x + 40, y), (x + 40, y + 40), (x, y + 40)], is_closed=True)

@case("hatch", (-5, -5, 145, 45))
def _(doc, msp):
    square(msp, 0, 0, 1, "ANSI31")
    square(msp, 50, 0, 3, "ANSI37")
    square(msp, 100, 0, 5, "SOLID")

@case("leader", (-10, -25, 40, 0))
def _(doc, msp):
    msp.add_leader([(0, -20), (10, -10), (25, -10)])

@case("multileader", (-5, -5, 35, 15))
def _(doc, msp):
    ml = msp.add_multileader_mtext("Standard")
    ml.set_content("Note", char_height=2.5)
    ml.add_leader_line(mleader.ConnectionSide.left, [Vec2(0, 0), Vec2(10, 8)])
    ml.build(insert=Vec2(20, 10))

@case("leader_spline", (-10, -25, 40, 0))
def _(doc, msp):
    msp.add_leader([(0, -20), (10, -8), (25, -12), (35, -5)], dxfattribs={"path_type": 1})

def block_multileader(doc, msp, leader_type):
    block = doc.blocks.new("TAG")
    block.add_circle((0, 0), 3)
    block.add_line((-3, 0), (3, 0))
    ml = msp.add_multileader_block("Standard")
    ml.set_content(name="TAG", alignment=mleader.BlockAlignment.center_extents)
    ml.multileader.dxf.leader_type = leader_type
    ml.add_leader_line(mleader.ConnectionSide.left, [Vec2(0, 0), Vec2(6, 9), Vec2(12, 6)])
    ml.build(insert=Vec2(25, 8))

@case("multileader_block", (-5, -5, 35, 15))
def _(doc, msp):
    block_multileader(doc, msp, 1)

@case("multileader_spline", (-5, -5, 35, 15))
def _(doc, msp):
    block_multileader(doc, msp, 2)

@case("ray_xline", (0, 0, 60, 20))
def _(doc, msp):
    msp.add_line((0, 0), (60, 20))
    msp.add_ray((30, 10), (1, 0.2))
    msp.add_xline((30, 5), (1, -0.1))

@case("trace_solid_3dface", (-5, -5, 85, 25))
def _(doc, msp):
    msp.add_trace([(0, 0), (20, 0), (0, 20), (20, 20)])
    msp.add_solid([(30, 0), (50, 0), (30, 20), (50, 20)], dxfattribs={"color": 3})
    msp.add_3dface([(60, 0), (80, 0), (80, 20), (60, 20)])

@case("polyface", (-5, -2.5, 45, 22.5))
def _(doc, msp):
    mesh = msp.add_polyface()
    mesh.append_face([(0, 0), (20, 0), (20, 20), (0, 20)])
    mesh.append_face([(20, 0), (30, 10), (20, 20)])

def mtext(msp, content):
    msp.add_line((0, 0), (0.01, 0))
    msp.add_mtext(content, dxfattribs={"insert": (0, 10), "char_height": 2.0, "width": 60})

for name, content in [("mtext_font", r"plain \fArial|b1|i0|c0|p0;bold\fArial|b0|i1|c0|p0; italic"),
                      ("mtext_aci", r"black {\C1;red} black"), ("mtext_rgb", r"black {\c16711680;blue} black"),
                      ("mtext_height", r"small {\H2x;large} small"), ("mtext_width", r"{\W2;wide} narrow"),
                      ("mtext_stack", r"one \S1/2; two \S3^ 4; end"), ("mtext_lines", r"\Lunder\l \Oover\o plain"),
                      ("mtext_specials", "30%%d %%p0.5 %%c20"), ("mtext_align", r"low {\H3x;\A1;mid\A2;top} low"),
                      ("mtext_tracking", r"{\T2;apart} close"), ("mtext_oblique", r"{\Q20;slant} upright"),
                      ("mtext_paragraph", r"\pxi-3,l5,t10;first line\Psecond {\C1;red} line")]:
    case(name, (-2, 0, 58, 15))(lambda doc, msp, c=content: mtext(msp, c))

# A paragraph of codes wraps at the text's width, a word in a higher run making its line higher.
@case("mtext_wrap", (-2, -5, 58, 15))
def _(doc, msp):
    msp.add_line((0, 0), (0.01, 0))
    msp.add_mtext(r"\fArial|b0|i0|c0|p0;{\C1;one two three} four five six seven {\H1.5x;eight nine} ten",
                  dxfattribs={"insert": (0, 10), "char_height": 2.0, "width": 28})

# ezdxf prints a space the line does not break at as its code: its picture is that of blanks.
case("mtext_nbsp", (-2, 0, 58, 15), reference=lambda doc, msp: mtext(msp, "A B C"))(
    lambda doc, msp: mtext(msp, r"A\~B\~C"))

# A light and a 2D polyline of an arc from (0, 0) to (40, 0) through (20, -20), its width
# growing from 0 to 6 along it, and one narrowing on from 6 to 2 along an arc back up.
def arcs_with_widths(msp, light):
    points = [(0, 0, 0, 6, 1), (40, 0, 6, 2, -1), (60, 0, 0, 0, 0)]
    if light:
        msp.add_lwpolyline(points, format="xyseb", dxfattribs={"color": 1})
    else:
        line = msp.add_polyline2d([(x, y) for x, y, *_ in points], dxfattribs={"color": 1})
        for vertex, (_, _, start, end, bulge) in zip(line.vertices, points):
            vertex.dxf.start_width, vertex.dxf.end_width, vertex.dxf.bulge = start, end, bulge

case("lwpolyline_arc_widths", (-5, -25, 65, 15))(lambda doc, msp: arcs_with_widths(msp, True))
case("polyline2d_arc_widths", (-5, -25, 65, 15))(lambda doc, msp: arcs_with_widths(msp, False))

# Texts mirrored (backward, upside down, both) about their point, placed every way and turned.
for name, flags, align, turn in [("text_mirror_x", 2, "LEFT", 0), ("text_mirror_y", 4, "TOP_RIGHT", 0),
                                 ("text_mirror_xy", 6, "MIDDLE_CENTER", 30), ("text_mirror_x_right", 2, "BOTTOM_RIGHT", 0)]:
    def mirrored(doc, msp, flags=flags, align=align, turn=turn):
        from ezdxf.enums import TextEntityAlignment
        msp.add_line((0, 0), (0.01, 0))
        msp.add_text("MIRROR", dxfattribs={"height": 4, "text_generation_flag": flags, "rotation": turn, "color": 1}).set_placement(
            (30, 5), align=TextEntityAlignment[align])
    case(name, (0, -10, 60, 20))(mirrored)

# Multi-line texts of two lines attached at each of their nine points, turned 30 degrees: at the
# bottom, the last line's descenders stand on the point. (Short lines: a right-aligned line moves
# by what the two fonts' widths of it differ.)
for attachment in range(1, 10):
    def attached(doc, msp, attachment=attachment):
        msp.add_line((0, 0), (0.01, 0))
        msp.add_mtext(r"HHH\PH", dxfattribs={"insert": (30, 5), "char_height": 3, "attachment_point": attachment,
                                              "rotation": 30, "color": 3})
    case("mtext_attached_%d" % attachment, (0, -10, 60, 20))(attached)

# A leader of each standard arrowhead, as its own override names it, and of a user's own block.
for arrow in ["", "DOT", "DOTSMALL", "DOTBLANK", "ORIGIN", "ORIGIN2", "OPEN", "OPEN30", "OPEN90", "CLOSED", "SMALL", "NONE",
              "OBLIQUE", "BOXFILLED", "BOXBLANK", "CLOSEDBLANK", "DATUMFILLED", "DATUMBLANK", "INTEGRAL", "ARCHTICK", "MYARROW"]:
    def arrowed(doc, msp, arrow=arrow):
        if arrow == "MYARROW":
            block = doc.blocks.new("MYARROW")
            block.add_line((0, 0), (-1, 1))
            block.add_circle((-0.5, 0), 0.25)
        msp.add_leader([(0, -20), (10, -10), (25, -10)], override={"dimldrblk": arrow, "dimasz": 4})
    case("leader_arrow_%s" % (arrow or "CLOSEDFILLED"), (-10, -25, 40, 0))(arrowed)

# A dimension of each standard arrowhead and of a user's own block. Many writers define the
# standard arrowheads' blocks empty, leaving their look to the name: the host reads the dimension so,
# ezdxf draws the same dimension with the blocks it defines itself.
def dimensioned(doc, msp, arrow, emptied):
    if arrow == "MYARROW":
        block = doc.blocks.new("MYARROW")
        block.add_line((0, 0), (-1, 1))
        block.add_circle((-0.5, 0), 0.25)
    msp.add_linear_dim(base=(0, 10), p1=(0, 0), p2=(30, 0), override={"dimblk": arrow, "dimasz": 4}).render()
    if emptied and arrow != "MYARROW":
        block = doc.blocks.get("_" + arrow)
        for e in list(block):
            block.delete_entity(e)

for arrow in ["DOT", "OPEN", "OPEN90", "CLOSED", "OBLIQUE", "ARCHTICK", "BOXFILLED", "BOXBLANK", "DATUMFILLED", "DATUMBLANK",
              "INTEGRAL", "MYARROW"]:
    case("dimension_arrow_%s" % arrow, (-10, -5, 40, 20),
         reference=lambda doc, msp, arrow=arrow: dimensioned(doc, msp, arrow, False))(
        lambda doc, msp, arrow=arrow: dimensioned(doc, msp, arrow, True))

# A dimension whose text is large enough to measure: ezdxf's own dimension style writes it in a
# condensed font ("OpenSansCondensed-Light.ttf").
@case("dimension_text", (-5, 0, 35, 20))
def _(doc, msp):
    msp.add_linear_dim(base=(0, 10), p1=(0, 0), p2=(30, 0), override={"dimtxt": 3, "dimasz": 2}).render()

@case("text_specials", (-2, -2, 58, 8))
def _(doc, msp):
    msp.add_text("30%%d %%p0.5 %%c20", dxfattribs={"insert": (0, 0), "height": 3})

for mode in (0, 2, 3, 4, 34, 66, 99):
    case("pdmode_%d" % mode, (-6, -6, 30, 6), header={"$PDMODE": mode, "$PDSIZE": 4})(
        lambda doc, msp: [msp.add_point((x, 0)) for x in (0, 12, 24)])

def sheet(doc, msp, window):
    msp.add_circle((0, 0), 10)
    layout = doc.layouts.get("Layout1")
    # The sheet's own viewport (number 1), as CAD programs write it: the paper, no window.
    layout.reset_main_viewport()
    if window:
        layout.add_viewport(center=(100, 50), size=(80, 60), view_center_point=(0, 0), view_height=30)
    layout.add_line((10, 20), (50, 20))

@case("sheet_window", (0, 0, 200, 100), sheet=True)
def _(doc, msp):
    sheet(doc, msp, True)

@case("sheet_alone", (0, 0, 200, 100), sheet=True)
def _(doc, msp):
    sheet(doc, msp, False)

only = set(sys.argv[4:])
def render(doc, path, layout, box, header):
    fig = plt.figure(figsize=(W / 100, H / 100), dpi=100)
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_axis_off()
    props = LayoutProperties.from_layout(layout)
    props.set_colors("#ffffff")
    # The add-on takes the points' style from its configuration, not from the drawing, and draws rays
    # and construction lines as long as its configuration says: across the picture, as CAD programs.
    config = Configuration.defaults().with_changes(pdmode=header.get("$PDMODE", 0), pdsize=header.get("$PDSIZE", 0),
                                                   infinite_line_length=1000)
    Frontend(RenderContext(doc), MatplotlibBackend(ax), config=config).draw_layout(
        layout, finalize=False, layout_properties=props)
    x0, y0, x1, y1 = box
    # The box fills the picture's width, centred in its height (as the host fits a box).
    scale = W / (x1 - x0)
    cy = (y0 + y1) / 2
    ax.set_xlim(x0, x1)
    ax.set_ylim(cy - H / 2 / scale, cy + H / 2 / scale)
    fig.savefig(path, dpi=100, facecolor="white")
    plt.close(fig)

def made(build, header, path):
    doc = ezdxf.new("R2018", setup=True)
    for key, value in header.items():
        doc.header[key] = value
    build(doc, doc.modelspace())
    doc.saveas(path)
    return ezdxf.readfile(path)

for name, box, sheet_, header, build, reference in cases:
    if only and name not in only:
        continue
    path = os.path.join(out, name + ".dxf")
    doc = made(build, header, path)
    if reference:
        doc = made(reference, header, os.path.join(out, name + ".reference.dxf"))
    layout = doc.layouts.get("Layout1") if sheet_ else doc.modelspace()
    render(doc, os.path.join(out, name + ".png"), layout, box, header)
    x0, y0, x1, y1 = box
    print(name, x0, y0, x1, y1, int(sheet_))
