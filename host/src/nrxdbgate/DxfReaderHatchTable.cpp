// Hatches and tables.

#include "DxfReading.h"

namespace dxfread {

NcDbHatch* Reader::hatch(const Record& r)
{
    auto* h = make<NcDbHatch>();
    std::size_t i = 0;
    const std::size_t end = r.xdataStart;
    auto at = [&](std::size_t k) -> const Pair& {
        if (k >= end)
            fail(r.line, QStringLiteral("контур штриховки оборван"));
        return r.pairs[k];
    };
    auto expect = [&](int code) -> const Pair& {
        const Pair& p = at(i++);
        if (p.code != code)
            fail(p.line, QStringLiteral("контур штриховки: ожидался код группы %1").arg(code));
        return p;
    };
    auto count = [&](int code, long long limit) {
        const long long n = toInt(expect(code));
        if (n < 0 || n > limit)
            fail(r.pairs[i - 1].line, QStringLiteral("контур штриховки: неверное количество %1").arg(n));
        return int(n);
    };
    while (i < end && r.pairs[i].code != 100)
        ++i;
    while (i < end && !(r.pairs[i].code == 100 && r.pairs[i].value == "AcDbHatch"))
        ++i;
    h->setNormal(vector(r, 210, NcGeVector3d::kZAxis));
    h->setElevation(real(r, 30));
    h->setAssociative(integer(r, 71) != 0);
    const std::wstring pattern = str(r, 2, L"SOLID");
    h->setPattern(NcDbHatch::HatchPatternType(std::clamp<long long>(integer(r, 76, 1), 0, 2)),
                  pattern.empty() ? L"SOLID" : pattern.c_str());
    h->setHatchStyle(NcDbHatch::HatchStyle(std::clamp<long long>(integer(r, 75), 0, 2)));
    while (i < end && r.pairs[i].code != 91)
        ++i;
    if (i >= end) {
        discard(h);
        fail(r.line, QStringLiteral("штриховка без контуров"));
    }
    m_hatchPaths.first = i;
    const int loops = count(91, 100000);
    bool kept = true;
    for (int l = 0; l < loops; ++l) {
        const int flags = int(toInt(expect(92)));
        NcGePoint2dArray vertices;
        NcGeDoubleArray bulges;
        if (flags & NcDbHatch::kPolyline) {
            const bool bulged = toInt(expect(72)) != 0;
            expect(73);
            const int n = count(93, 10000000);
            for (int v = 0; v < n; ++v) {
                const double x = toReal(expect(10));
                const double y = toReal(expect(20));
                vertices.append(NcGePoint2d(x, y));
                bulges.append(bulged ? toReal(expect(42)) : 0.0);
            }
        } else {
            const int edges = count(93, 10000000);
            for (int k = 0; k < edges; ++k) {
                const long long type = toInt(expect(72));
                if (type == 1) {
                    const double x = toReal(expect(10)), y = toReal(expect(20));
                    expect(11);
                    expect(21);
                    vertices.append(NcGePoint2d(x, y));
                    bulges.append(0.0);
                } else if (type == 2) {
                    const double cx = toReal(expect(10)), cy = toReal(expect(20)), radius = toReal(expect(40));
                    const double a0 = toReal(expect(50)) * kDegToRad, a1 = toReal(expect(51)) * kDegToRad;
                    const bool ccw = toInt(expect(73)) != 0;
                    double sweep = ccw ? a1 - a0 : -(a1 - a0);
                    const double start = ccw ? a0 : -a0;
                    vertices.append(NcGePoint2d(cx + radius * std::cos(start), cy + radius * std::sin(start)));
                    if (std::abs(sweep) >= 2 * M_PI - 1e-12) {
                        // A whole circle (0 to 360°): two half circles, a bulge of one each.
                        const double half = sweep > 0 ? 1.0 : -1.0;
                        bulges.append(half);
                        vertices.append(NcGePoint2d(cx - radius * std::cos(start), cy - radius * std::sin(start)));
                        bulges.append(half);
                    } else {
                        bulges.append(std::tan(sweep / 4));
                    }
                } else {
                    kept = false;   // ellipses and splines: not kept
                    while (i < end && r.pairs[i].code != 97 && r.pairs[i].code != 92)
                        ++i;
                    break;
                }
            }
        }
        const int sources = count(97, 10000000);
        for (int k = 0; k < sources; ++k)
            expect(330);
        // A loop of fewer than two vertices (some programs write them) makes no outline the
        // host can fill: the hatch is then kept as read, as one of curves it does not keep.
        if (kept && h->appendLoop(flags & ~NcDbHatch::kPolyline, vertices, bulges) != Nc::eOk)
            kept = false;
    }
    if (!kept || h->numLoops() == 0) {
        discard(h);
        return nullptr;
    }
    m_hatchPaths.second = i;
    h->evaluateHatch();
    return h;
}

NcDbTable* Reader::table(const Record& r)
{
    auto* t = make<NcDbTable>();
    t->setPosition(point(r, 10));
    if (t->setDirection(NcGeVector3d(real(r, 11, 1), real(r, 21), real(r, 31))) != Nc::eOk
        || t->setNormal(vector(r, 210, NcGeVector3d::kZAxis)) != Nc::eOk)
        fail(r.line, QStringLiteral("таблица с нулевым направлением"));
    const long long rows = integer(r, 91), columns = integer(r, 92);
    if (rows < 1 || columns < 1 || rows * columns > 1000000)
        fail(r.line, QStringLiteral("таблица из %1 строк и %2 столбцов").arg(rows).arg(columns));
    t->setSize(int(rows), int(columns));
    int row = 0, column = 0, cell = -1;
    std::vector<std::pair<int, int>> spans;   // (columns, rows) of merge starts, per cell
    spans.assign(std::size_t(rows * columns), {0, 0});
    for (std::size_t i = 0; i < r.xdataStart; ++i) {
        const Pair& p = r.pairs[i];
        if (p.code == 141 || p.code == 142) {
            const int index = p.code == 141 ? row++ : column++;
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
            c.background.setRGB(std::uint8_t((rgb >> 16) & 0xFF), std::uint8_t((rgb >> 8) & 0xFF), std::uint8_t(rgb & 0xFF));
        } else if (p.code == 1 || p.code == 3)
            c.text += text(p);
    }
    if (row != rows || column != columns)
        fail(r.line, QStringLiteral("размеры таблицы не совпадают с числом ее строк и столбцов"));
    for (int k = 0; k < rows * columns; ++k) {
        const auto [spanColumns, spanRows] = spans[std::size_t(k)];
        const int cr = int(k / columns), cc = int(k % columns);
        if ((spanColumns > 1 || spanRows > 1)
            && t->mergeCells(cr, cr + std::max(spanRows, 1) - 1, cc, cc + std::max(spanColumns, 1) - 1) != Nc::eOk)
            fail(r.line, QStringLiteral("неверно объединенные ячейки таблицы"));
    }
    return t;
}

} // namespace dxfread
