/*
 * Edits a Word table in the DOM and keeps long tables light by turning finished rows into frozen
 * text. An index of rows, and of cells per row, is built on demand and checked against the table's
 * end at each use, so rows appended from outside are noticed. New rows copy the last one; with
 * freezing on, appendRowWith() tries a DocxRowStamp first and falls back to a DOM copy when the
 * stamp does not fit. Frozen rows keep their place in the index but give no elements, so row() and
 * cell() return null for them. finishFrozenRows(), which the destructor also calls, closes the
 * open chunk of frozen rows.
 */
#include "docx/DocxTable.h"

#include "docx/DocxFrozenRows.h"
#include "docx/DocxXml.h"

namespace {

const QString Tr = QStringLiteral("w:tr");
const QString Tc = QStringLiteral("w:tc");
const QString P = QStringLiteral("w:p");
const QString R = QStringLiteral("w:r");
const QString T = QStringLiteral("w:t");
const QString TcPr = QStringLiteral("w:tcPr");
const QString Val = QStringLiteral("w:val");

// The last element of the name below root in document order, found from the
// end so that appending rows to a long table stays cheap.
QDomElement lastDescendant(const QDomElement& root, const QString& name)
{
    // Children are tried from last to first, and what lies inside a child before the child itself,
    // because descendants follow their parent in document order.
    for (QDomElement child = root.lastChildElement(); !child.isNull(); child = child.previousSiblingElement()) {
        const QDomElement inner = lastDescendant(child, name);
        if (!inner.isNull())
            return inner;
        if (child.nodeName() == name)
            return child;
    }
    return {};
}

// The cell's own properties, created as its first child when missing.
QDomElement cellProperties(QDomElement& cell, bool create)
{
    QDomElement tcPr = cell.firstChildElement(TcPr);
    if (tcPr.isNull() && create) {
        tcPr = cell.ownerDocument().createElement(TcPr);
        // With a null reference node insertBefore() puts the element first, the place
        // WordprocessingML requires for w:tcPr.
        cell.insertBefore(tcPr, QDomNode());
    }
    return tcPr;
}

QDomElement cellProperty(const QDomElement& cell, const QString& name)
{
    return cell.firstChildElement(TcPr).firstChildElement(name);
}

// Returns the child of that name, or creates it at the place the order list gives it. The schema
// fixes the sequence of such properties, so appending at the end would not do.
QDomElement ensureChild(QDomElement& parent, const QString& name, const QStringList& order)
{
    QDomElement e = parent.firstChildElement(name);
    if (e.isNull()) {
        e = parent.ownerDocument().createElement(name);
        DocxXml::insertOrdered(parent, e, order);
    }
    return e;
}

QDomElement appendNew(QDomElement& parent, const QString& name)
{
    QDomElement e = parent.ownerDocument().createElement(name);
    parent.appendChild(e);
    return e;
}

QDomElement addChild(QDomDocument& doc, QDomElement& parent, const QString& name,
                     std::initializer_list<std::pair<const char*, QString>> attributes = {})
{
    QDomElement e = doc.createElement(name);
    for (const auto& a : attributes)
        e.setAttribute(QLatin1String(a.first), a.second);
    parent.appendChild(e);
    return e;
}

} // namespace

// Shared by all tables of the process, so each picture created gets a new id.
int DocxTable::pictureIdCounter = 1;

DocxTable::DocxTable(const QDomElement& table)
    : m_document(table.ownerDocument())
    , m_tbl(table)
    , m_tbl_pr(DocxXml::firstDescendant(table, QStringLiteral("w:tblPr")))
    , m_tbl_grid(DocxXml::firstDescendant(table, QStringLiteral("w:tblGrid")))
{
}

bool DocxTable::hasTag(const QString& tag) const
{
    for (const QDomElement& sdt : DocxXml::descendants(m_tbl, QStringLiteral("w:sdt"))) {
        const QString key = DocxXml::controlKey(sdt);
        if (key.isEmpty())
            return false;
        if (key == tag)
            return true;
    }
    return false;
}

// Rows below the node in document order, frozen ones as null elements.
void DocxTable::collectRows(const QDomNode& parent, QVector<IndexedRow>& rows)
{
    // Goes down into rows as well, so rows of a nested table get indexes of their own, right after
    // the row that holds them.
    for (QDomNode node = parent.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (DocxFrozenRows::isFrozen(node)) {
            // One frozen node can stand for many rows. An entry is added for each, so that later
            // rows keep their numbers: three frozen rows and one DOM row give the last one index
            // 3.
            for (int n = DocxFrozenRows::rowCount(node); n > 0; --n)
                rows.append(IndexedRow{{}, {}, true, true});
            continue;
        }
        if (!node.isElement())
            continue;
        if (node.nodeName() == Tr)
            rows.append(IndexedRow{node.toElement(), {}, false, false});
        collectRows(node, rows);
    }
}

DocxTable::~DocxTable()
{
    // The chunk still open is closed here at the latest, so the table object must go, or
    // finishFrozenRows() be called, before the document is written.
    finishFrozenRows();
}

void DocxTable::finishFrozenRows()
{
    DocxFrozenRows::close(m_open_chunk);
}

void DocxTable::refreshIndex() const
{
    // The elements remembered for the last row asked about may be stale for the same reason as the
    // index, so both are dropped.
    forgetAskedRow();
    m_rows.clear();
    collectRows(m_tbl, m_rows);
    m_rows_known = true;
}

void DocxTable::freezeRowsBefore(int index)
{
    // Freezes the rows before index that are still in the DOM, going on from where the last call
    // stopped. A row that cannot be frozen stays an element and is not tried again.
    if (!m_freezing)
        return;
    const QVector<IndexedRow>& all = rows();
    // The last row is never frozen here, because appendRow() copies it: with 5 rows and index 5,
    // the rows from 0 to 3 are taken.
    const int end = std::min(index, int(all.size()) - 1);
    for (int i = m_frozen_before; i < end; ++i) {
        IndexedRow& entry = m_rows[i];
        // Rows of nested tables have another parent and are passed over. The freezing call stands
        // last in the condition, so it runs only for rows that may be frozen.
        if (entry.frozen || entry.row.parentNode() != m_tbl || !DocxFrozenRows::freeze(entry.row, m_open_chunk))
            continue;
        // The entry lets go of its elements, which frees the DOM row, and counts as having known,
        // empty cells.
        entry.row = QDomElement();
        entry.cells.clear();
        entry.cellsKnown = true;
        entry.frozen = true;
    }
    m_frozen_before = std::max(m_frozen_before, end);
}

bool DocxTable::lastRowStamped() const
{
    // Comparing the table's last child with the chunk shows whether something was added after the
    // stamped row; if so, the stored values no longer describe the last row.
    return m_last_stamped && m_stamp && !m_rows.isEmpty() && m_rows.last().frozen && m_tbl.lastChild() == m_stamped_chunk;
}

const QVector<DocxTable::IndexedRow>& DocxTable::rows() const
{
    if (m_rows_known) {
        // Judges the index by the table's end only, from the cheapest test to the search through
        // descendants. An edit in the middle that keeps the last row is not seen here, so methods
        // that make one must correct the index or clear m_rows_known.
        bool fresh;
        if (lastRowStamped())
            fresh = true;
        else if (m_rows.isEmpty())
            fresh = lastDescendant(m_tbl, Tr).isNull();
        else if (m_tbl.lastChildElement() == m_rows.last().row)
            fresh = true;
        else
            fresh = lastDescendant(m_tbl, Tr) == m_rows.last().row;
        if (fresh)
            return m_rows;
    }
    refreshIndex();
    return m_rows;
}

const QVector<QDomElement>& DocxTable::cellsAt(int index) const
{
    // An empty list that outlives the call, so that a reference can be returned for a row without
    // cells. A reference to real cells points into the index and holds only until that changes.
    static const QVector<QDomElement> none;
    if (index < 0 || index >= rows().size())
        return none;
    if (m_rows[index].frozen)
        return none;
    // A row taken out of the table from outside: the whole index is stale.
    if (m_rows[index].row.parentNode().isNull()) {
        refreshIndex();
        if (index >= m_rows.size())
            return none;
    }
    const IndexedRow& entry = m_rows[index];
    if (entry.cellsKnown && cellsCurrent(entry.row, entry.cells))
        return entry.cells;
    // Cells of nested tables are included, in document order, the same counting writeValues() uses
    // for its indexes.
    entry.cells = DocxXml::descendants(entry.row, Tc).toVector();
    entry.cellsKnown = true;
    return entry.cells;
}

// Whether the cells found earlier for the row are still its cells, as far
// as an edit from outside can be noticed: its last cell is the same.
bool DocxTable::cellsCurrent(const QDomElement& row, const QVector<QDomElement>& cells)
{
    if (cells.isEmpty())
        return DocxXml::firstDescendant(row, Tc).isNull();
    // A cell taken out of the row has no parent. The direct child is compared first, and the
    // search from the end is needed only when the last cell lies deeper.
    return !cells.last().parentNode().isNull()
        && (row.lastChildElement(Tc) == cells.last() || lastDescendant(row, Tc) == cells.last());
}

QVector<QDomElement> DocxTable::cellsOf(const QDomElement& row) const
{
    if (row.isNull())
        return {};
    const QVector<IndexedRow>& all = rows();
    // The last row, the one usually being filled, is served from the index; for any other the
    // latest answer is kept, so that writing several cells of one row searches it once.
    if (!all.isEmpty() && all.last().row == row)
        return cellsAt(all.size() - 1);
    if (m_asked_row != row || !cellsCurrent(row, m_asked_cells)) {
        m_asked_row = row;
        m_asked_cells = DocxXml::descendants(row, Tc).toVector();
    }
    return m_asked_cells;
}

void DocxTable::forgetAskedRow() const
{
    m_asked_row = QDomElement();
    m_asked_cells.clear();
}

int DocxTable::rowCount() const
{
    return rows().size();
}

int DocxTable::columnCount() const
{
    return DocxXml::descendants(m_tbl_grid, QStringLiteral("w:gridCol")).size();
}

QDomElement DocxTable::row(int index) const
{
    if (index < 0 || index >= rows().size() || m_rows[index].frozen)
        return {};
    // An element without a parent was removed from outside, so the index is rebuilt and the same
    // number looked up again, which may now be another row or none.
    if (m_rows[index].row.parentNode().isNull()) {
        refreshIndex();
        if (index >= m_rows.size())
            return {};
    }
    return m_rows[index].row;
}

// Adds a copy of the last row and returns it, or null when the table has no row or its last row is
// frozen without a stamp to rebuild it from.
QDomElement DocxTable::appendRow()
{
    const QVector<IndexedRow>& all = rows();
    if (all.isEmpty())
        return {};
    QDomElement copy;
    if (!all.last().frozen)
        copy = all.last().row.cloneNode(true).toElement();
    else if (lastRowStamped())
        copy = m_stamp->rowWith(m_stamped_values);
    else
        return {};
    // The table now ends with a DOM row, so the next stamped row must start from that one.
    m_last_stamped = false;
    m_tbl.appendChild(copy);
    m_rows.append(IndexedRow{copy, {}, false, false});
    // Rows of a table nested in the copied row follow it in document order.
    for (const QDomElement& nested : DocxXml::descendants(copy, Tr))
        m_rows.append(IndexedRow{nested, {}, false, false});
    return copy;
}

bool DocxTable::appendRowWith(const DocxRowStamp::Values& values)
{
    // When stampRow() declines, the row is added as a DOM copy and its values written there, so
    // the caller sees no difference.
    if (m_freezing && stampRow(values))
        return true;
    const QDomElement copy = appendRow();
    if (copy.isNull())
        return false;
    writeValues(copy, values);
    return true;
}

bool DocxTable::stampRow(const DocxRowStamp::Values& values)
{
    // Adds the row as text when it can and returns false when it cannot. The caller then goes the
    // DOM way, so nothing may be appended before a false return.
    const QVector<IndexedRow>& all = rows();
    if (all.isEmpty())
        return false;
    if (!all.last().frozen) {
        // The last row is a DOM row: the stamp is made of it, and it is frozen
        // with the rows before it, the new row going after them.
        const int last = all.size() - 1;
        // A row of a nested table can be the last in the index, but only a direct child of the
        // table can be frozen with the rest.
        if (m_rows[last].row.parentNode() != m_tbl)
            return false;
        if (m_stamp_refused)
            return false;
        const QDomElement source = m_rows[last].row;
        // Runs of rows (under group headings) copy one row: its stamp is
        // made once and shared while the row stays alike.
        std::unique_ptr<DocxRowStamp> stamp;
        if (!m_stamp || !m_stamp->alike(source, values)) {
            stamp = std::make_unique<DocxRowStamp>(source, values, &DocxTable::writeValues);
            // Copies of a row that takes no stamp take none either.
            m_stamp_refused = !stamp->isValid();
        }
        // Checked before anything is frozen, so values that do not fit leave the table as it was.
        if (!(stamp ? *stamp : *m_stamp).fits(values))
            return false;
        // The earlier rows go into the chunk first and the last one after them, which keeps
        // document order.
        freezeRowsBefore(last);
        if (!DocxFrozenRows::freeze(source, m_open_chunk))
            return false;
        m_rows[last] = IndexedRow{{}, {}, true, true};
        m_frozen_before = last + 1;
        if (stamp) {
            m_stamp = std::move(stamp);
            ++m_stamp_serial;
            // The pieces of the new stamp differ from those written before, so the chunk
            // remembered for the old ones is forgotten.
            m_pieces_chunk = QDomNode();
        } else {
            m_stamp->setSource(source);
        }
    } else if (!lastRowStamped() || !m_stamp->fits(values)) {
        return false;
    }
    appendStampedRow(values);
    return true;
}

void DocxTable::appendStampedRow(const DocxRowStamp::Values& values)
{
    // Callers must have checked that the values fit the stamp, as nothing is checked here.
    QString record;
    m_stamp->appendValues(record, values);
    m_stamped_chunk = DocxFrozenRows::appendStamped(m_tbl, m_open_chunk, m_stamp->piecesRecord(),
                                                    m_stamp->wordsOf(values), record, m_pieces_chunk, m_chunk_words);
    m_rows.append(IndexedRow{{}, {}, true, true});
    // The new row is frozen already, so freezeRowsBefore() has nothing left to do up to this
    // point.
    m_frozen_before = m_rows.size();
    // Kept because appendRow() may have to rebuild this row as an element.
    m_stamped_values = values;
    m_last_stamped = true;
}

bool DocxTable::appendHeadedRowWith(const QString& heading, RowShape shape, const DocxRowStamp::Values& values)
{
    // Brings the index up to date first, since lastRowStamped() reads it without refreshing.
    rows();
    if (m_freezing && lastRowStamped() && m_stamp->fits(values)) {
        const DocxRowStamp* stamp = headingStamp(shape);
        DocxRowStamp::Values given;
        if (stamp) {
            // Only the heading's cell gets a value: for cell 0 the list is {heading}, for cell 2
            // it is {null, null, heading}, and the nulls leave the other cells as shaped.
            given.texts.resize(m_heading_cell + 1);
            given.texts[m_heading_cell] = heading;
        }
        if (stamp && stamp->fits(given)) {
            QString record;
            stamp->appendWholeRecord(record, given);
            // The heading is held as a whole record of its own, so the stamp for the ordinary rows
            // stays in use for the row after it.
            DocxFrozenRows::appendFrozen(m_tbl, m_open_chunk, record);
            m_rows.append(IndexedRow{{}, {}, true, true});
            appendStampedRow(values);
            return true;
        }
    }
    // The index the heading row will have, taken before anything is appended.
    const int at = rowCount();
    if (appendRow().isNull())
        return false;
    // The second copy is made before the first is shaped. appendRow() copies the last row, so in
    // the other order the values row would come out as a heading.
    const QDomElement copy = appendRow();
    shape(*this, at);
    setCellText(at, 0, heading);
    writeValues(copy, values);
    return true;
}

const DocxRowStamp* DocxTable::headingStamp(RowShape shape)
{
    // The answer is remembered for one shape and one stamp serial, even when it is null, so a
    // heading that takes no stamp is not tried again for each group.
    if (m_heading_shape == shape && m_heading_serial == m_stamp_serial)
        return m_heading_stamp.get();
    m_heading_shape = shape;
    m_heading_serial = m_stamp_serial;
    m_heading_stamp.reset();
    // The heading is shaped of a copy of the rows' row with a mark for each
    // value, for the while at the table's end: the stamp refuses a row that
    // holds a mark, one whose heading keeps something of the values.
    const QDomElement probe = m_stamp->markedRow();
    const int at = m_rows.size();
    // shape works on a table and a row index, so the probe has to be a real, indexed row while it
    // runs.
    m_tbl.appendChild(probe);
    m_rows.append(IndexedRow{probe, {}, false, false});
    shape(*this, at);
    m_heading_cell = cellIndexForGridColumn(probe, 0);
    // Overwrites the mark in the heading cell with a plain text; otherwise that mark alone would
    // make the stamp below invalid.
    setCellText(at, 0, QStringLiteral("-"));
    m_tbl.removeChild(probe);
    // If shape left the number of rows as it was, dropping the last entry restores the index. If
    // not, the index is marked for rebuilding.
    if (m_rows_known && m_rows.size() == at + 1)
        m_rows.removeLast();
    else
        m_rows_known = false;
    // The probe may be the row remembered with its cells, and it has just left the table.
    forgetAskedRow();
    if (m_heading_cell < 0)
        return nullptr;
    DocxRowStamp::Values given;
    given.texts.resize(m_heading_cell + 1);
    given.texts[m_heading_cell] = QStringLiteral("-");
    auto stamp = std::make_unique<DocxRowStamp>(probe, given, &DocxTable::writeValues);
    if (stamp->isValid())
        m_heading_stamp = std::move(stamp);
    return m_heading_stamp.get();
}

void DocxTable::appendColumn()
{
    const QDomElement lastCol = lastDescendant(m_tbl_grid, QStringLiteral("w:gridCol"));
    if (!lastCol.isNull())
        m_tbl_grid.appendChild(lastCol.cloneNode(true));
    // A copy of the list, because cellsAt() may rebuild the index while the loop runs.
    const QVector<IndexedRow> all = rows();
    for (int i = 0; i < all.size(); ++i) {
        QDomElement r = all[i].row;
        const QVector<QDomElement>& cells = cellsAt(i);
        // Frozen rows return no cells and so get no new one.
        if (!cells.isEmpty())
            r.appendChild(cells.last().cloneNode(true));
    }
    // A copied cell may hold a nested table: rows and cells are read afresh.
    m_rows_known = false;
}

// Adds a grid column after the given one, and in each row reached either copies the cell covering
// it or widens that cell.
void DocxTable::insertColumnAfter(int gridColumn)
{
    const QList<QDomElement> cols = DocxXml::descendants(m_tbl_grid, QStringLiteral("w:gridCol"));
    // The new grid column takes the width of the one it follows. A column outside the grid adds
    // none.
    if (gridColumn >= 0 && gridColumn < cols.size()) {
        QDomElement col = cols[gridColumn];
        col.parentNode().insertAfter(col.cloneNode(true), col);
    }
    const QVector<IndexedRow> all = rows();
    // The index stays as it is unless a copied cell holds a nested table:
    // each row's cells take the copy after the cell copied.
    bool nested = false;
    for (int r = 0; r < all.size(); ++r) {
        if (all[r].frozen)
            continue;
        // A copy, since inserting into the index entry below would otherwise change the list in
        // use.
        const QVector<QDomElement> cells = cellsAt(r);
        const int i = cellIndexIn(cells, gridColumn);
        if (i < 0)
            break;
        QDomElement c = cells[i];
        QDomElement span = cellProperty(c, QStringLiteral("w:gridSpan"));
        if (!span.isNull()) {
            // A cell already spanning several columns takes the new one in: a span of 2 becomes 3,
            // and no cell is added, so the row still covers the whole grid.
            span.setAttribute(Val, QString::number(span.attribute(Val).toInt() + 1));
            continue;
        }
        const QDomElement copy = c.cloneNode(true).toElement();
        c.parentNode().insertAfter(copy, c);
        // Once a nested row has been copied the index is to be rebuilt anyway, so no more cells
        // are entered into it.
        if (!nested && DocxXml::firstDescendant(copy, Tr).isNull())
            m_rows[r].cells.insert(i + 1, copy);
        else
            nested = true;
    }
    // The cells remembered for a row asked about lack the copies just inserted.
    forgetAskedRow();
    if (nested)
        m_rows_known = false;
}

void DocxTable::mergeCellsInRow(const int& rowIndex, const int& firstGridColumn, const int& lastGridColumn)
{
    // A frozen row or an index out of range gives null here, and nothing is merged.
    const QDomElement r = row(rowIndex);
    if (r.isNull())
        return;
    const QVector<QDomElement> cells = cellsAt(rowIndex);
    const int i = cellIndexIn(cells, firstGridColumn);
    if (i < 0)
        return;
    int j = cellIndexIn(cells, lastGridColumn);
    // A last column beyond the row merges up to the row's last cell.
    if (j < 0)
        j = cells.size() - 1;
    // Both columns fall into the same cell, or the last lies before the first, so there is nothing
    // to merge.
    if (j <= i)
        return;
    // The merged cell covers every grid column of the cells it replaces.
    int span = 0;
    // Spans are added, not cells counted: cells with spans 1, 2 and 1 merge into one with span 4.
    for (int k = i; k <= j; ++k)
        span += cellSpan(cells[k]);
    QDomElement first = cells[i];
    // The first cell stays, with its content and properties; the others are removed together with
    // theirs.
    QDomElement tcPr = cellProperties(first, true);
    ensureChild(tcPr, QStringLiteral("w:gridSpan"), DocxXml::cellPropertyOrder()).setAttribute(Val, QString::number(span));
    bool nestedRowsRemoved = false;
    for (int k = j; k > i; --k) {
        // Has to be looked at before the cell goes: nested rows inside it have entries in the
        // index, which must then be rebuilt as a whole. Otherwise only this row's cells are read
        // again.
        nestedRowsRemoved = nestedRowsRemoved || !DocxXml::firstDescendant(cells[k], Tr).isNull();
        QDomElement removed = cells[k];
        removed.parentNode().removeChild(removed);
    }
    forgetAskedRow();
    if (nestedRowsRemoved) {
        m_rows_known = false;
    } else {
        m_rows[rowIndex].cells.clear();
        m_rows[rowIndex].cellsKnown = false;
    }
}

int DocxTable::cellSpan(const QDomElement& cell)
{
    // A cell without w:gridSpan covers one column, the default of the format.
    const QDomElement span = cellProperty(cell, QStringLiteral("w:gridSpan"));
    if (span.isNull())
        return 1;
    return span.attribute(Val).toInt();
}

QDomElement DocxTable::cellAt(const QDomElement& row, int cellIndex) const
{
    if (row.isNull() || cellIndex < 0)
        return {};
    // value() gives a null element for an index beyond the cells, and the methods that write to
    // cells answer null with false.
    return cellsOf(row).value(cellIndex);
}

int DocxTable::cellIndexIn(const QVector<QDomElement>& cells, int gridColumn)
{
    // Adds up the spans until they pass the column. With spans 2, 1 and 1, columns 0 and 1 give
    // cell 0, column 2 gives cell 1, and column 4 gives -1.
    int sum = 0;
    for (int index = 0; index < cells.size(); ++index) {
        sum += cellSpan(cells[index]);
        if (sum > gridColumn)
            return index;
    }
    return -1;
}

int DocxTable::cellIndexForGridColumn(const QDomElement& row, int gridColumn) const
{
    if (row.isNull())
        return -1;
    return cellIndexIn(cellsOf(row), gridColumn);
}

int DocxTable::mergeOriginRow(int rowIndex, int cellIndex) const
{
    // Goes up from the row while the cell has a w:vMerge without a value, which continues the
    // merge above. With such cells in rows 2 and 1 and "restart" in row 0, the answer for row 2 is
    // 0. The cell is found by its index in each row, not by grid column.
    for (int r = rowIndex; r >= 0; --r) {
        const QDomElement c = cellsAt(r).value(cellIndex);
        const QDomElement merge = cellProperty(c, QStringLiteral("w:vMerge"));
        // A cell outside any merge is its own origin. A row without such a cell, a frozen one for
        // example, ends the walk too, and cell() then finds nothing there.
        if (c.isNull() || merge.isNull())
            return r;
        if (merge.hasAttribute(Val))
            return merge.attribute(Val) == QLatin1String("restart") ? r : -1;
    }
    return -1;
}

QDomElement DocxTable::cell(int rowIndex, int gridColumn) const
{
    const QVector<QDomElement> cells = cellsAt(rowIndex);
    if (cells.isEmpty())
        return {};
    const int i = cellIndexIn(cells, gridColumn);
    if (i < 0)
        return {};
    // Word shows the content of the top cell of a vertical merge, so that cell is returned for the
    // rows below it as well.
    const int origin = mergeOriginRow(rowIndex, i);
    if (origin < 0)
        return {};
    return cellsAt(origin).value(i);
}

QDomElement DocxTable::firstParagraph(QDomElement& cell)
{
    // A table cell must hold at least one paragraph, so a missing one is created and the caller
    // never gets null.
    QDomElement p = DocxXml::firstDescendant(cell, P);
    return p.isNull() ? appendNew(cell, P) : p;
}

bool DocxTable::setNodeText(QDomElement cell, const QString& text)
{
    if (cell.isNull())
        return false;
    // The text goes into the first w:t of the first run of the first paragraph, and whichever of
    // these is missing is appended. An existing run is reused, so its formatting applies to the
    // new text.
    QDomElement p = firstParagraph(cell);
    QDomElement r = DocxXml::firstDescendant(p, R);
    if (r.isNull())
        r = appendNew(p, R);
    QDomElement t = DocxXml::firstDescendant(r, T);
    if (t.isNull())
        t = appendNew(r, T);
    DocxXml::setRunText(t, text);
    return true;
}

void DocxTable::writeValues(const QDomElement& row, const DocxRowStamp::Values& values)
{
    // Indexes count the row's cells in document order, not grid columns, and values beyond the
    // last cell are ignored. DocxRowStamp gets this same method as its writer, so a change here
    // also changes what stamped rows look like.
    const QList<QDomElement> cells = DocxXml::descendants(row, Tc);
    for (int i = 0; i < values.texts.size() && i < cells.size(); ++i) {
        // Null means the copied text stays; an empty string is written and clears it.
        if (!values.texts.at(i).isNull())
            setNodeText(cells.at(i), values.texts.at(i));
    }
    for (int i = 0; i < values.fills.size() && i < cells.size(); ++i) {
        if (!values.fills.at(i).isNull())
            setNodeShading(cells.at(i), values.fills.at(i));
    }
}

bool DocxTable::clearNodeText(QDomElement cell)
{
    if (cell.isNull())
        return false;
    QList<QDomElement> paragraphs = DocxXml::descendants(cell, P);
    if (paragraphs.isEmpty())
        paragraphs.append(appendNew(cell, P));
    for (QDomElement p : paragraphs) {
        // The text written into the cleared cell keeps the look of the
        // text it replaces (its size above all), as text written into a
        // cell that is not cleared does.
        const QDomElement look = p.firstChildElement(R).firstChildElement(QStringLiteral("w:rPr"));
        // Cloned before the runs are removed, since the original goes with its run.
        const QDomNode kept = look.isNull() ? QDomNode() : look.cloneNode(true);
        for (QDomElement r = p.firstChildElement(R); !r.isNull();) {
            // Taken before the removal, after which the run has no next sibling.
            const QDomElement next = r.nextSiblingElement(R);
            p.removeChild(r);
            r = next;
        }
        QDomElement r = appendNew(p, R);
        // The properties go in before the text, as w:rPr has to be the first child of a run.
        if (!kept.isNull())
            r.appendChild(kept);
        appendNew(r, T).appendChild(cell.ownerDocument().createTextNode(QString()));
    }
    return true;
}

bool DocxTable::setCellText(int rowIndex, int gridColumn, const QString& text)
{
    return setNodeText(cell(rowIndex, gridColumn), text);
}

// Takes the cell's index in the row, while setCellText() takes a grid column and follows vertical
// merges.
bool DocxTable::setRowCellText(const QDomElement& row, int cellIndex, const QString& text)
{
    return setNodeText(cellAt(row, cellIndex), text);
}

bool DocxTable::clearRowCell(const QDomElement& row, int cellIndex)
{
    return clearNodeText(cellAt(row, cellIndex));
}

QString DocxTable::colourText(unsigned red, unsigned green, unsigned blue)
{
    // Parts within a byte are turned into digits directly, without the formatting below: 255, 128,
    // 0 gives "FF8000", two digits for each part.
    if (red < 256 && green < 256 && blue < 256) {
        static const char hex[] = "0123456789ABCDEF";
        const QChar text[6] = {QLatin1Char(hex[red >> 4]),   QLatin1Char(hex[red & 15]),
                               QLatin1Char(hex[green >> 4]), QLatin1Char(hex[green & 15]),
                               QLatin1Char(hex[blue >> 4]),  QLatin1Char(hex[blue & 15])};
        return QString(text, 6);
    }
    return QStringLiteral("%1%2%3")
        .arg(red, 2, 16, QLatin1Char('0'))
        .arg(green, 2, 16, QLatin1Char('0'))
        .arg(blue, 2, 16, QLatin1Char('0'))
        .toUpper();
}

bool DocxTable::setNodeShading(QDomElement cell, const QString& colour)
{
    if (cell.isNull())
        return false;
    if (colour.isEmpty()) {
        // Nothing is created when a shading is to be removed: a cell without properties has none,
        // and the null element simply finds no child.
        QDomElement tcPr = cellProperties(cell, false);
        const QDomElement shd = tcPr.firstChildElement(QStringLiteral("w:shd"));
        if (!shd.isNull())
            tcPr.removeChild(shd);
        return true;
    }
    QDomElement tcPr = cellProperties(cell, true);
    // An existing w:shd is reused, so a cell coloured twice still holds one, with the later
    // colour.
    QDomElement shd = ensureChild(tcPr, QStringLiteral("w:shd"), DocxXml::cellPropertyOrder());
    shd.setAttribute(QStringLiteral("w:fill"), colour);
    // The "clear" pattern draws nothing over the fill, so the cell shows the plain colour.
    shd.setAttribute(Val, QStringLiteral("clear"));
    shd.setAttribute(QStringLiteral("w:color"), QStringLiteral("auto"));
    return true;
}

bool DocxTable::setCellShading(int rowIndex, int gridColumn, unsigned red, unsigned green, unsigned blue)
{
    return setNodeShading(cell(rowIndex, gridColumn), colourText(red, green, blue));
}

bool DocxTable::setRowCellShading(const QDomElement& row, int cellIndex, unsigned red, unsigned green,
                                  unsigned blue)
{
    return setNodeShading(cellAt(row, cellIndex), colourText(red, green, blue));
}

bool DocxTable::setParagraphProperty(int rowIndex, const QString& elementName, const QString& attributeName,
                                     const QString& value)
{
    // Works on the first paragraph of the cell at grid column 0, or of its merge origin; a frozen
    // or missing row gives false.
    QDomElement c = cell(rowIndex, 0);
    if (c.isNull())
        return false;
    QDomElement p = firstParagraph(c);
    QDomElement pPr = DocxXml::firstDescendant(p, QStringLiteral("w:pPr"));
    if (pPr.isNull()) {
        pPr = m_document.createElement(QStringLiteral("w:pPr"));
        // Put first, because the properties of a paragraph must come before its runs.
        p.insertBefore(pPr, QDomNode());
    }
    QDomElement property = DocxXml::firstDescendant(pPr, elementName);
    if (property.isNull()) {
        property = m_document.createElement(elementName);
        // Placed by the order list, as the schema fixes the sequence inside w:pPr too.
        DocxXml::insertOrdered(pPr, property, DocxXml::paragraphPropertyOrder());
    }
    if (attributeName.isEmpty() || value.isEmpty())
        return false;
    property.setAttribute(attributeName, value);
    return true;
}

bool DocxTable::setAlignment(int rowIndex, const QString& value)
{
    return setParagraphProperty(rowIndex, QStringLiteral("w:jc"), Val, value);
}

bool DocxTable::setCellImage(QDomElement cell, const QString& relationshipId, const QSize& size, bool, int, int)
{
    if (cell.isNull() || relationshipId.isEmpty() || size.width() < 1 || size.height() < 1)
        return false;
    // 9525 EMU per pixel at 96 pixels per inch.
    const qint64 cx = qint64(double(size.width()) * 914400.0 / 96.0);
    // An inch is 914400 EMU, so 96 pixels give 914400 and 200 pixels give 1905000.
    const qint64 cy = qint64(double(size.height()) * 914400.0 / 96.0);
    if (cx <= 0 || cy <= 0)
        return false;
    QDomElement p = firstParagraph(cell);
    QDomElement r = DocxXml::firstDescendant(p, R);
    if (r.isNull())
        r = appendNew(p, R);
    // Text and any earlier picture leave the run, so the new picture replaces them; the run's
    // properties stay. The next element is taken first because a removed one has no siblings.
    for (QDomElement e = r.firstChildElement(); !e.isNull();) {
        const QDomElement next = e.nextSiblingElement();
        if (e.nodeName() == T || e.nodeName() == QLatin1String("w:drawing"))
            r.removeChild(e);
        e = next;
    }
    const QDomElement drawing = createInlinePicture(relationshipId, cx, cy, cell.ownerDocument());
    if (drawing.isNull())
        return false;
    r.appendChild(drawing);
    return true;
}

// Builds the nesting DrawingML asks for, from the inline frame through the graphic and its data to
// the picture with its image, fill and shape. The element is returned unattached, for the caller
// to put into a run.
QDomElement DocxTable::createInlinePicture(const QString& relationshipId, qint64 cx, qint64 cy, QDomDocument doc)
{
    if (doc.isNull())
        return {};
    // The same size goes into the inline extent, which reserves the room in the text, and into the
    // shape's own extent, so the picture is not scaled within its frame.
    const QString x = QString::number(cx);
    const QString y = QString::number(cy);
    const QString picture = QLatin1String(DocxXml::DrawingPictureNs);
    QDomElement drawing = doc.createElement(QStringLiteral("w:drawing"));
    // The wp, a and pic prefixes are declared on the elements that first use them, so the
    // document's root need not know them. Zero distances leave no margin around the picture.
    QDomElement inl = addChild(doc, drawing, QStringLiteral("wp:inline"),
                               {{"xmlns:wp", QLatin1String(DocxXml::WordprocessingDrawingNs)},
                                {"distT", "0"}, {"distB", "0"}, {"distL", "0"}, {"distR", "0"}});
    addChild(doc, inl, QStringLiteral("wp:extent"), {{"cx", x}, {"cy", y}});
    // The counter moves on with each picture, as drawing ids are expected to differ within a
    // document.
    addChild(doc, inl, QStringLiteral("wp:docPr"),
             {{"id", QString::number(pictureIdCounter++)}, {"name", QStringLiteral("Picture")}});
    QDomElement graphic = addChild(doc, inl, QStringLiteral("a:graphic"), {{"xmlns:a", QLatin1String(DocxXml::DrawingMainNs)}});
    QDomElement data = addChild(doc, graphic, QStringLiteral("a:graphicData"), {{"uri", picture}});
    QDomElement pic = addChild(doc, data, QStringLiteral("pic:pic"), {{"xmlns:pic", picture}});
    QDomElement nv = addChild(doc, pic, QStringLiteral("pic:nvPicPr"));
    addChild(doc, nv, QStringLiteral("pic:cNvPr"), {{"id", "0"}, {"name", QStringLiteral("Picture")}});
    addChild(doc, nv, QStringLiteral("pic:cNvPicPr"));
    QDomElement fill = addChild(doc, pic, QStringLiteral("pic:blipFill"));
    // Names the image by its relationship id, which must exist in the relationships of the part
    // holding the table. The r prefix is not declared here, so an element further up has to
    // declare it.
    addChild(doc, fill, QStringLiteral("a:blip"), {{"r:embed", relationshipId}});
    // Stretches the image over the whole rectangle, so its shown size comes from cx and cy and not
    // from its pixels.
    QDomElement stretch = addChild(doc, fill, QStringLiteral("a:stretch"));
    addChild(doc, stretch, QStringLiteral("a:fillRect"));
    QDomElement sp = addChild(doc, pic, QStringLiteral("pic:spPr"));
    QDomElement xfrm = addChild(doc, sp, QStringLiteral("a:xfrm"));
    addChild(doc, xfrm, QStringLiteral("a:off"), {{"x", "0"}, {"y", "0"}});
    addChild(doc, xfrm, QStringLiteral("a:ext"), {{"cx", x}, {"cy", y}});
    QDomElement geometry = addChild(doc, sp, QStringLiteral("a:prstGeom"), {{"prst", "rect"}});
    addChild(doc, geometry, QStringLiteral("a:avLst"));
    return drawing;
}
