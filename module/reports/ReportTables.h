#pragma once

#include "core/NaturalOrder.h"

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

// Makes sure row `row` exists, appending copies of the last row.
void ensureRow(DocxTable& table, int row);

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
