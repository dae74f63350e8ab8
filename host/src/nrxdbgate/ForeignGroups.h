#pragma once

// The values of a kept record's groups, for what the view draws of it.

#include "NcDbForeign.h"

#include <QByteArray>

#include <vector>

namespace foreigngroups {

inline double valueOf(const NcDbForeignPair& p, bool* ok = nullptr)
{
    return QByteArray::fromStdString(p.value).trimmed().toDouble(ok);
}

// The first value of a code, `otherwise` when there is none or it is no number.
inline double number(const NcDbForeignRecord& record, int code, double otherwise = 0)
{
    for (const NcDbForeignPair& p : record.pairs)
        if (p.code == code && p.kind == NcDbForeignPair::Value) {
            bool ok = false;
            const double v = valueOf(p, &ok);
            return ok ? v : otherwise;
        }
    return otherwise;
}

// Every value of a code, in order (a spline's knots, its weights).
inline std::vector<double> numbers(const NcDbForeignRecord& record, int code)
{
    std::vector<double> found;
    for (const NcDbForeignPair& p : record.pairs)
        if (p.code == code && p.kind == NcDbForeignPair::Value)
            found.push_back(valueOf(p));
    return found;
}

// Every point of a code (x at code, y at code + 10, z at code + 20 after it), in order, among
// the pairs [first, last).
inline std::vector<NcGePoint3d> points(const NcDbForeignPair* first, const NcDbForeignPair* last, int code)
{
    std::vector<NcGePoint3d> found;
    for (const NcDbForeignPair* p = first; p != last; ++p) {
        if (p->kind != NcDbForeignPair::Value)
            continue;
        if (p->code == code)
            found.emplace_back(valueOf(*p), 0, 0);
        else if (p->code == code + 10 && !found.empty())
            found.back().y = valueOf(*p);
        else if (p->code == code + 20 && !found.empty())
            found.back().z = valueOf(*p);
    }
    return found;
}

inline std::vector<NcGePoint3d> points(const NcDbForeignRecord& record, int code)
{
    return points(record.pairs.data(), record.pairs.data() + record.pairs.size(), code);
}

// Points along the curve through `fit` (a spline's fit points, a leader's spline path): a cubic of
// each coordinate by the chord length between them, meeting the tangents given at its ends (their
// first point), else of no bending there. Fewer than three points are given back as they are.
std::vector<NcGePoint3d> curveThrough(const std::vector<NcGePoint3d>& fit, const std::vector<NcGePoint3d>& startTangent = {},
                                      const std::vector<NcGePoint3d>& endTangent = {});

} // namespace foreigngroups
