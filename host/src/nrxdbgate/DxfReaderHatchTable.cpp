// Hatches and tables.

#include "DxfReading.h"

namespace dxfread {

// Turns the groups of a DXF record into a hatch or a table, and can store the groups of either
// body under the object's handle as foreign data. hatch() builds the object and leaves the range
// of its path groups in m_hatchPaths; keepHatchPaths() copies that range, so it must get the same
// record before another hatch is read. table() and keepTableBody() both find the body through
// tableBodyStart(), though table() first looks for the table's own marker. The reading stops at
// xdataStart, so extended data is not taken for body groups.
NcDbHatch* Reader::hatch(const Record& r)
{
    auto* h = make<NcDbHatch>();
    std::size_t i = 0;
    const std::size_t end = r.xdataStart;
    while (i < end && r.pairs[i].code != 100)
        ++i;
    while (i < end && !(r.pairs[i].code == 100 && r.pairs[i].value == "AcDbHatch"))
        ++i;
    h->setNormal(vector(r, 210, NcGeVector3d::kZAxis));
    h->setElevation(real(r, 30));
    h->setAssociative(integer(r, 71) != 0);
    const std::wstring pattern = str(r, 2, L"SOLID");
    // The clamp keeps a value outside 0 to 2 from being cast to an enumerator that does not exist;
    // an absent group 76 counts as 1.
    h->setPattern(NcDbHatch::HatchPatternType(std::clamp<long long>(integer(r, 76, 1), 0, 2)),
                  pattern.empty() ? L"SOLID" : pattern.c_str());
    if (r.find(70))
        h->setSolidFillInternal(integer(r, 70) != 0);
    h->setHatchStyle(NcDbHatch::HatchStyle(std::clamp<long long>(integer(r, 75), 0, 2)));
    // Path data is read from the first group 91 after the subclass marker; a 91 before the marker
    // does not count.
    while (i < end && r.pairs[i].code != 91)
        ++i;
    if (i >= end) {
        discard(h);
        fail(r.line, QStringLiteral("штриховка без контуров"));
    }
    HatchPaths paths = readHatchPaths(r.pairs.data() + i, end - i, r.line);
    // Loops the host cannot fill leave the hatch as read.
    if (!paths.fillable || paths.loops.empty()) {
        // Unlike a hatch with no group 91, this one is no error: the null result tells the caller
        // that no hatch was made, and m_hatchPaths keeps its earlier value.
        discard(h);
        return nullptr;
    }
    for (const NcDbHatch::Loop& loop : paths.loops) {
        NcGePoint2dArray vertices;
        NcGeDoubleArray bulges;
        for (std::size_t k = 0; k < loop.vertices.size(); ++k) {
            vertices.append(loop.vertices[k]);
            bulges.append(loop.bulges[k]);
        }
        h->appendLoop(loop.type, vertices, bulges);
    }
    // paths.end counts from the 91, since readHatchPaths was given a pointer to it; adding i makes
    // both bounds indices into r.pairs, the second exclusive.
    m_hatchPaths = {i, i + paths.end};
    h->evaluateHatch();
    return h;
}

void Reader::keepHatchPaths(const Record& r, const NcDbObject* h)
{
    // The object needs its handle by now, as the kept pairs are filed under it.
    keepAside(h, kHatchPathsMarker, {});
    auto& kept = m_db.foreignData().otherPairs[h->objectId().handle()];
    for (std::size_t i = m_hatchPaths.first; i < m_hatchPaths.second; ++i)
        kept.push_back(keptPair(r.pairs[i]));
}

NcDbTable* Reader::table(const Record& r)
{
    auto* t = make<NcDbTable>();
    t->setPosition(point(r, 10));
    if (t->setDirection(NcGeVector3d(real(r, 11, 1), real(r, 21), real(r, 31))) != Nc::eOk
        || t->setNormal(vector(r, 210, NcGeVector3d::kZAxis)) != Nc::eOk)
        fail(r.line, QStringLiteral("таблица с нулевым направлением"));
    // The counts of the table subclass: a 92 before it, in the entity subclass, is the size of the
    // proxy graphics.
    std::size_t tableFrom = 0;
    while (tableFrom < r.xdataStart && !(r.pairs[tableFrom].code == 100 && trimmed(r.pairs[tableFrom].value) == "AcDbTable"))
        ++tableFrom;
    if (tableFrom == r.xdataStart)
        tableFrom = tableBodyStart(r);
    // Gives the first match in the body; an absent count comes out as 0 and is refused below.
    const auto count = [&](int code) {
        for (std::size_t i = tableFrom; i < r.xdataStart; ++i)
            if (r.pairs[i].code == code)
                return toInt(r.pairs[i]);
        return 0LL;
    };
    const long long rows = count(91), columns = count(92);
    constexpr long long kMostCells = 1000000;
    // Each count is limited before the two are multiplied, so the product is at most 10^12 and
    // cannot overflow.
    if (rows < 1 || columns < 1 || rows > kMostCells || columns > kMostCells || rows * columns > kMostCells)
        fail(r.line, QStringLiteral("таблица из %1 строк и %2 столбцов").arg(rows).arg(columns));
    // A cell written has a group at least: a table is made no larger than its record, where one of a
    // few groups claiming a million cells made a million (and was saved as 75 MB).
    if (rows * columns > static_cast<long long>(r.pairs.size()))
        fail(r.line, QStringLiteral("таблица из %1 строк и %2 столбцов, а групп в её записи: %3").arg(rows).arg(columns).arg(r.pairs.size()));
    t->setSize(int(rows), int(columns));
    // row and column count the heights and widths met so far; cell is -1 until the first group 171
    // opens a cell.
    int row = 0, column = 0, cell = -1;
    std::vector<std::pair<int, int>> spans;   // (columns, rows) of merge starts, per cell
    spans.assign(std::size_t(rows * columns), {0, 0});
    std::vector<std::wstring> valueTexts(std::size_t(rows * columns));
    for (std::size_t i = tableFrom; i < r.xdataStart; ++i) {
        const Pair& p = r.pairs[i];
        if (p.code == 141 || p.code == 142) {
            const int index = p.code == 141 ? row++ : column++;
            // Written as a negation so that NaN is refused along with zero and negative sizes.
            if (index >= (p.code == 141 ? rows : columns) || !(toReal(p) > 0))
                fail(p.line, QStringLiteral("неверная высота строки или ширина столбца таблицы"));
            if (p.code == 141)
                t->setRowHeight(index, toReal(p));
            else
                t->setColumnWidth(index, toReal(p));
            continue;
        }
        if (p.code == 171) {
            if (++cell >= rows * columns)
                fail(p.line, QStringLiteral("ячеек таблицы больше, чем строк и столбцов"));
            continue;
        }
        if (cell < 0)
            continue;
        // Cells come row by row: with 3 columns, cell 7 is row 2, column 1, counted from 0.
        const int cr = int(cell / columns), cc = int(cell % columns);
        NcDbTable::Cell& c = t->mutableCell(cr, cc);
        if (p.code == 175)
            spans[std::size_t(cell)].first = int(toInt(p));
        else if (p.code == 176)
            spans[std::size_t(cell)].second = int(toInt(p));
        else if (p.code == 170)
            c.alignment = NcDbTable::CellAlignment(std::clamp<long long>(toInt(p), 1, 9));
        else if (p.code == 140) {
            if (!(toReal(p) > 0))
                fail(p.line, QStringLiteral("неверная высота текста таблицы"));
            c.textHeight = toReal(p);
        } else if (p.code == 283)
            c.backgroundNone = toInt(p) == 0;
        else if (p.code == 63)
            c.background.setColorIndex(int(std::clamp<long long>(toInt(p), 0, 256)));
        else if (p.code == 421) {
            const long long rgb = toInt(p);
            // The colour is packed as 0xRRGGBB: 16711680 gives 255, 0, 0.
            c.background.setRGB(std::uint8_t((rgb >> 16) & 0xFF), std::uint8_t((rgb >> 8) & 0xFF), std::uint8_t(rgb & 0xFF));
        } else if (p.code == 1 || p.code == 3)
            c.text += text(p);
        else if (p.code == 302)   // the value's text, which later versions write without group 1
            valueTexts[std::size_t(cell)] += text(p);
    }
    // Group 302 serves only cells left empty by groups 1 and 3, so a text written both ways is not
    // doubled.
    for (int k = 0; k < rows * columns; ++k)
        if (NcDbTable::Cell& c = t->mutableCell(int(k / columns), int(k % columns)); c.text.empty())
            c.text = valueTexts[std::size_t(k)];
    // Too many sizes were refused in the loop; this catches too few.
    if (row != rows || column != columns)
        fail(r.line, QStringLiteral("размеры таблицы не совпадают с числом ее строк и столбцов"));
    // Merging waits until both spans of a cell are known. A start at row 1, column 2 spanning 3
    // columns and 2 rows merges rows 1 to 2 and columns 2 to 4; a span of 0 counts as 1.
    for (int k = 0; k < rows * columns; ++k) {
        const auto [spanColumns, spanRows] = spans[std::size_t(k)];
        const int cr = int(k / columns), cc = int(k % columns);
        if ((spanColumns > 1 || spanRows > 1)
            && t->mergeCells(cr, cr + std::max(spanRows, 1) - 1, cc, cc + std::max(spanColumns, 1) - 1) != Nc::eOk)
            fail(r.line, QStringLiteral("неверно объединенные ячейки таблицы"));
    }
    return t;
}

std::size_t Reader::tableBodyStart(const Record& r)
{
    // The markers are tried in order of preference: AcDbTable is looked for only if the record has
    // no AcDbBlockReference at all.
    for (const char* marker : {"AcDbBlockReference", "AcDbTable"})
        for (std::size_t i = 0; i < r.xdataStart; ++i)
            if (r.pairs[i].code == 100 && trimmed(r.pairs[i].value) == marker)
                return i;
    // No markers: after the entity subclass's groups.
    std::size_t i = 0;
    // If no group is classed as Kept, the result is xdataStart, which means an empty body.
    while (i < r.xdataStart && dxfgroups::tableEntity().of(r.pairs[i].code) != dxfgroups::Kept)
        ++i;
    return i;
}

void Reader::keepTableBody(const Record& r, NcDbTable* t)
{
    keepAside(t, kTableBodyMarker, {});
    auto& kept = m_db.foreignData().otherPairs[t->objectId().handle()];
    for (std::size_t i = tableBodyStart(r); i < r.xdataStart; ++i) {
        NcDbForeignPair p = keptPair(r.pairs[i]);
        if (p.code == 100) {   // as a value: a subclass marker would end what is kept under the marker
            p.kind = NcDbForeignPair::Value;
            p.text.clear();
            p.value = std::string(r.pairs[i].value);
        }
        kept.push_back(std::move(p));
    }
    t->noteAsReadInternal();
}

} // namespace dxfread
