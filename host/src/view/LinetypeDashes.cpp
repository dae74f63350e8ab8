/*
 * Reads dash patterns from a drawing's line types and cuts polylines on the screen by them.
 * linetypePatterns and entityLinetypeScale supply the elements and a factor from the kept groups
 * 49 and 48, and dashedPieces walks a line with them, adding to the caller's vectors. It returns
 * false before adding anything, so the caller can draw the line whole.
 */
#include "LinetypeDashes.h"

#include "NcDbDatabase.h"
#include "NcDbForeign.h"
#include "NcDbForeignOutline.h"
#include "NcDbSymbolTable.h"

#include <cmath>
#include <cstdlib>

std::unordered_map<QString, LinetypePattern> linetypePatterns(const NcDbDatabase* db)
{
    std::unordered_map<QString, LinetypePattern> patterns;
    NcDbLinetypeTable* table = nullptr;
    if (!db || const_cast<NcDbDatabase*>(db)->getLinetypeTable(table) != Nc::eOk)
        return patterns;
    for (const NcDbObjectId& id : table->recordIds()) {
        NcDbObjectPointer<NcDbLinetypeTableRecord> record(id, NcDb::kForRead);
        if (!record)
            continue;
        LinetypePattern pattern;
        for (const NcDbForeignPair& p : ncdbKeptGroups(record.object()))
            if (p.code == 49 && p.kind == NcDbForeignPair::Value)
                pattern.push_back(std::strtod(p.value.c_str(), nullptr));
        double period = 0;
        for (double element : pattern)
            period += std::fabs(element);
        // A pattern of dots alone has no length to repeat over and is left out like a continuous
        // one. Of names differing only in case the first is kept.
        if (period > 0 && std::isfinite(period))
            patterns.emplace(QString::fromStdWString(record->getName()).toUpper(), std::move(pattern));
    }
    // The table stays open until here, so a return added inside the loop has to close it too.
    table->close();
    return patterns;
}

double entityLinetypeScale(const NcDbEntity* e)
{
    for (const NcDbForeignPair& p : ncdbKeptGroups(e))
        if (p.code == 48 && p.kind == NcDbForeignPair::Value) {
            // The first group 48 decides; zero, negative or non-finite becomes 1.
            const double scale = std::strtod(p.value.c_str(), nullptr);
            return scale > 0 && std::isfinite(scale) ? scale : 1;
        }
    return 1;
}

bool dashedPieces(const QPolygonF& line, const LinetypePattern& pattern, double scale, std::vector<QPolygonF>* dashes,
                  std::vector<QPointF>* dots)
{
    constexpr double kShortestRepeat = 3;   // pixels: a pattern repeating closer looks continuous
    constexpr double kMostElements = 200000;
    double period = 0;
    for (double element : pattern)
        period += std::fabs(element) * scale;
    if (pattern.empty() || !(period >= kShortestRepeat) || !std::isfinite(period))
        return false;
    double length = 0;
    for (int i = 1; i < line.size(); ++i)
        length += std::hypot(line[i].x() - line[i - 1].x(), line[i].y() - line[i - 1].y());
    // About how many elements get laid: 3000 pixels at a period of 10 with 4 elements make 1200.
    // The negated test refuses NaN too.
    if (!(length / period * double(pattern.size()) <= kMostElements))
        return false;
    // Walks the line and the pattern together: `left` of the element `k` still to lay.
    std::size_t k = 0;
    double left = std::fabs(pattern[0]) * scale;
    bool inDash = false;
    const auto startElement = [&](QPointF at) {
        inDash = pattern[k] > 0;
        if (pattern[k] == 0)
            dots->push_back(at);
        else if (inDash)
            dashes->push_back(QPolygonF() << at);
    };
    const auto nextElement = [&](QPointF at) {
        k = (k + 1) % pattern.size();
        left = std::fabs(pattern[k]) * scale;
        startElement(at);
    };
    if (line.isEmpty())
        return true;
    startElement(line[0]);
    for (int i = 1; i < line.size(); ++i) {
        QPointF from = line[i - 1];
        const QPointF to = line[i];
        double segment = std::hypot(to.x() - from.x(), to.y() - from.y());
        while (segment > 0) {
            // The element reaches the vertex or past it: a dash takes the vertex and bends into
            // the next segment with what is left.
            if (left >= segment) {
                left -= segment;
                if (inDash)
                    dashes->back() << to;
                break;
            }
            // With {2, -1} at scale 5 on a 12 pixel segment the dash ends at 10, and the gap keeps
            // 3 of its 5 pixels for the next segment.
            const QPointF at = from + (to - from) * (left / segment);
            segment -= left;
            from = at;
            if (inDash)
                dashes->back() << at;
            nextElement(at);
        }
        // Dots (elements of no length) at a vertex are laid there.
        while (left == 0 && pattern[k] == 0)
            nextElement(to);
    }
    return true;
}
