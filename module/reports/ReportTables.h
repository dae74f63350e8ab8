#pragma once

#include "core/NaturalOrder.h"
#include "docx/DocxRowStamp.h"

#include <QDomElement>
#include <QList>
#include <QString>

#include <algorithm>

class DocxTable;
class DocxTemplate;
class ExportTemplateClass;

namespace ReportTables {

// Every "w:tbl" of the document body, in document order.
QList<QDomElement> tablesOf(DocxTemplate& document);

// The first table, in document order, that holds the tag; null when the tag
// is empty or no table holds it.
QDomElement tableWithTag(const QList<QDomElement>& tables, const QString& tag);

// Appends a copy of the last row and turns row `row` into a group row: merged
// over the whole grid, centred, holding the text. Returns the next row index.
int writeGroupRow(DocxTable& table, int row, const QString& text);
// The same, returning the appended row.
QDomElement appendGroupRow(DocxTable& table, int row, const QString& text);

// What narrows a statement on elements joined with their positions to one
// project part ("projects", "objects", "subobjects" or "positions"): the
// further joins, " where <part>_id = " and the part, and the order by
// object, subobject, position and element name. Empty for a level that is no
// table.
QString partSelection(const QString& partTable, const QString& part);

// The data rows of a table whose items stand in runs under a heading row per
// group. Row numbers count from `firstRow`; the item's data goes into the row
// element handed out, which starts as row `dataRow` and becomes each row that
// is appended: a copy of the last row when the numbers pass the end, and
// before a new group (appendGroupRow turns the row at the number into the
// group's heading).
class GroupedRows
{
public:
    GroupedRows(DocxTable& table, int firstRow, int dataRow, const QString& noGroup = QString());
    // The row element for the next item, after the heading of its group when
    // that differs from the previous item's (or from noGroup for the first).
    QDomElement next(const QString& group);
    // The same, with the item's values written into its row (see
    // DocxTable::appendRowWith): a row that copies the last one is written
    // as text where the table can hold it so.
    void write(const QString& group, const DocxRowStamp::Values& values);
    // The index of the row element last handed out.
    int dataIndex() const { return m_dataIndex; }
    // The row number of the item after the last one.
    int nextRow() const { return m_row; }

private:
    DocxTable& m_table;
    int m_row;
    int m_dataIndex;
    QDomElement m_data;
    QString m_group;
};

// Makes sure row `row` exists, appending copies of the last row.
void ensureRow(DocxTable& table, int row);

// Whether the table's rows can be written whole through GroupedRows::write,
// every cell given, as copies of the row before, where they were copies of
// the data row written cell by cell: the data row is the table's last, its
// cells are its grid columns (no span, no merge, no nested table) and it has
// no shading (a cell left unshaded takes the copied row's away, which is the
// data row's own look only then).
bool rowsWrittenWhole(const DocxTable& table, int dataRow);

// Sorts each run of consecutive items of one position by name in natural
// order (ДМ.2 before ДМ.10); runs keep their order.
template <typename T, typename Position, typename Name>
void sortRunsByName(QList<T>& items, Position position, Name name)
{
    int start = 0;
    while (start < items.size()) {
        int end = start + 1;
        while (end < items.size() && position(items[end]) == position(items[start]))
            ++end;
        std::stable_sort(items.begin() + start, items.begin() + end,
                         [&](const T& a, const T& b) { return naturalLessThan(name(a), name(b)); });
        start = end;
    }
}

} // namespace ReportTables
