#!/usr/bin/python3
"""The anchor of bench/deformation_table_bench: python-docx writing the same
deformation table into the same template, as a python-docx user writes one.

    deformation_table_python_docx.py TEMPLATE ROWS OUTPUT CALLS

ROWS holds the table's body as the engine wrote it, one line per row: "G", a
tab and the text of a group row merged over the whole width, or "R" and per
cell a tab, the text, "|" and the fill (empty for none). Each call opens the
template, writes every row (texts centred at 9 pt in a copy of one formatted
row, fills as cell shading, group rows merged), and saves to OUTPUT; the
file is read before the first call and not timed. Prints the processor
seconds of each call, one a line (a busy machine stretches wall-clock time
unevenly).

A row's cells are taken from its own "w:tc" elements: python-docx's
Row.cells walks the whole table for every row, which makes a table of
thousands of rows take quadratic time, and the anchor is python-docx at its
fastest.
"""
import copy
import sys
import time

import docx
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Pt
from docx.table import _Cell


def read_rows(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "G":
                rows.append(("G", fields[1]))
            else:
                rows.append(("R", [tuple(cell.split("|", 1)) for cell in fields[1:]]))
    return rows


def write_text(cell, text):
    paragraph = cell.paragraphs[0]
    paragraph.alignment = WD_ALIGN_PARAGRAPH.CENTER
    run = paragraph.add_run(text)
    run.font.size = Pt(9)


def shade(cell, fill):
    shd = OxmlElement("w:shd")
    shd.set(qn("w:val"), "clear")
    shd.set(qn("w:color"), "auto")
    shd.set(qn("w:fill"), fill)
    cell._tc.get_or_add_tcPr().append(shd)


def model_row(table):
    """A row of centred 9 pt runs, made once and copied for every row, as
    a table of formatted rows is written with python-docx."""
    row = table.add_row()
    for cell in cells_of(row._tr, table):
        write_text(cell, "")
    tr = row._tr
    tr.getparent().remove(tr)
    return tr


def cells_of(tr, table):
    return [_Cell(tc, table) for tc in tr.tc_lst]


def write(template, rows, output):
    document = docx.Document(template)
    # The second table of the template is the marks' table.
    table = document.tables[1]
    columns = max(len(cells) for kind, cells in rows if kind == "R")
    while len(table.columns) < columns:
        table.add_column(table.columns[-1].width)
    model = model_row(table)
    for kind, content in rows:
        tr = copy.deepcopy(model)
        table._tbl.append(tr)
        cells = cells_of(tr, table)
        if kind == "G":
            cells[0].merge(cells[-1]).paragraphs[0].runs[0].text = content
            continue
        for cell, (text, fill) in zip(cells, content):
            cell.paragraphs[0].runs[0].text = text
            if fill:
                shade(cell, fill)
    document.save(output)


def main():
    template, rows_path, output, calls = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    rows = read_rows(rows_path)
    for _ in range(calls):
        start = time.process_time()
        write(template, rows, output)
        print("%.6f" % (time.process_time() - start), flush=True)


if __name__ == "__main__":
    main()
