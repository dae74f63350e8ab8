#!/usr/bin/python3
"""The peer of bench/draw_marks_bench: ezdxf (Debian: python3-ezdxf) drawing the
same marks as blocks and saving the drawing, as an ezdxf user draws them.

    psql ... -c "COPY (SELECT element_id, element_name, x, y FROM ...) TO STDOUT" | draw_marks_ezdxf.py OUTPUT

Reads the marks' rows from standard input (tab-separated: id, name, x, y),
defines one block of a circle and two attribute definitions (name and
element_id), inserts a reference of it on its own layer at every mark with
both attributes filled, and saves the drawing to OUTPUT as DXF.
"""
import sys

import ezdxf


def main():
    output = sys.argv[1]
    doc = ezdxf.new("R2010")
    doc.layers.add("KVZ_DM")
    block = doc.blocks.new(name="dm_def")
    block.add_circle((0, 0), 0.5)
    block.add_attdef("name", (1.5, 1), dxfattribs={"height": 0.6})
    block.add_attdef("element_id", (1.5, 0), dxfattribs={"height": 0.6})
    space = doc.modelspace()
    for line in sys.stdin:
        element_id, name, x, y = line.rstrip("\n").split("\t")
        ref = space.add_blockref("dm_def", (float(x), float(y)), dxfattribs={"layer": "KVZ_DM"})
        ref.add_auto_attribs({"name": name, "element_id": element_id})
    doc.saveas(output)


if __name__ == "__main__":
    main()
