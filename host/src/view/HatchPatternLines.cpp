/*
 * Reads hatch patterns from pattern text and draws their line families into a rectangle of pixels.
 * parsePatFile hands a file's bytes to parsePatText, which decodes them, opens a pattern at each
 * star header and gives the lines below it to parsePatLineFamily. drawHatchLineFamily takes one
 * such family by itself: it works out which of the parallel lines can cross the rectangle, clips
 * each with clipSegment and lays the dashes along what remains. Steps and ink come out of a
 * HatchPreviewBudget, and drawing stops midway once either runs out.
 */
#include "cadhost/HatchPatternLines.h"

#include <QFile>
#include <QPainter>
#include <QPen>
#include <QTextCodec>
#include <algorithm>
#include <cmath>

QString decodePatBytes(const QByteArray& bytes)
{
    if (QTextCodec* bom = QTextCodec::codecForUtfText(bytes, nullptr))
        return bom->toUnicode(bytes);
    QTextCodec::ConverterState state;
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    const QString text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    // Invalid or cut-off sequences mean the bytes are not UTF-8, and they are read as Windows-1251
    // instead; plain ASCII passes here.
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    return QTextCodec::codecForName("Windows-1251")->toUnicode(bytes);
}

namespace {

bool readNumber(const QString& field, double* value)
{
    // Sign, digits with "." and an optional exponent: what the C locale reads.
    bool ok = false;
    const double v = field.trimmed().toDouble(&ok);
    if (ok)
        *value = v;
    return ok;
}

} // namespace

bool parsePatLineFamily(const QString& line, HatchLineFamily* family)
{
    // Angle, base point x and y, offset along and across the line, then dashes: "45, 0,0, 0,.125"
    // is five pieces and a solid line at 45 degrees.
    const QStringList pieces = line.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (pieces.size() < 5)
        return false;
    HatchLineFamily f;
    double* firstFive[5] = {&f.angle, &f.originX, &f.originY, &f.deltaX, &f.deltaY};
    for (int i = 0; i < 5; ++i)
        if (!readNumber(pieces[i], firstFive[i]))
            return false;
    for (int i = 5; i < pieces.size(); ++i) {
        double dash = 0;
        if (readNumber(pieces[i], &dash))
            f.dashes.append(dash);
    }
    if (!(f.angle >= 0))  // also refuses NaN
        return false;
    *family = f;
    return true;
}

QVector<HatchPattern> parsePatText(const QByteArray& bytes)
{
    QVector<HatchPattern> result;
    const QString text = decodePatBytes(bytes);
    HatchPattern current;
    bool inPattern = false;
    // Runs at each header and once more after the last line, as a pattern is complete only when
    // the next begins or the text ends. One without a usable line is dropped.
    auto finish = [&]() {
        if (inPattern && !current.name.isEmpty() && !current.families.isEmpty()) {
            current.valid = true;
            result.append(current);
        }
        current = HatchPattern();
        inPattern = false;
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('*'))) {
            finish();
            const QString header = line.mid(1).trimmed();
            // A bare star still ends the pattern before it, and the lines after it belong to none
            // until the next header.
            if (header.isEmpty())
                continue;
            const int comma = header.indexOf(QLatin1Char(','));
            if (comma <= 0) {
                current.name = header;
            } else {
                current.name = header.left(comma).trimmed();
                current.description = header.mid(comma + 1).trimmed();
            }
            inPattern = true;
            continue;
        }
        if (!inPattern)
            continue;
        HatchLineFamily family;
        if (parsePatLineFamily(line, &family))
            current.families.append(family);
    }
    finish();
    return result;
}

QVector<HatchPattern> parsePatFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parsePatText(file.readAll());
}

namespace {

constexpr double kEpsilon = 1e-9;

struct Clipped
{
    double ax, ay, bx, by;
};

// Liang-Barsky clipping of start + t * delta, t in [0, 1], to 0..W x 0..H.
bool clipSegment(double x0, double y0, double dx, double dy, double w, double h, Clipped* out)
{
    // Each side i asks for t * p[i] <= q[i]: a negative p bounds t from below (t0), a positive one
    // from above (t1). With x0 = -5, dx = 20 and w = 10 the left side gives t0 = 0.25 and the
    // right t1 = 0.75, which is x from 0 to 10.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0, w - x0, y0, h - y0};
    double t0 = 0, t1 = 1;
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(p[i]) < kEpsilon) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
    }
    if (t1 <= t0)
        return false;
    *out = {x0 + t0 * dx, y0 + t0 * dy, x0 + t1 * dx, y0 + t1 * dy};
    return true;
}

} // namespace

void drawHatchLineFamily(QPainter& painter, const HatchLineFamily& family, const QRect& target, double scale,
                         const QColor& lineColor, HatchPreviewBudget* budget)
{
    const double W = target.right() - target.left() + 1;
    const double H = target.bottom() - target.top() + 1;
    // A budget handed in is shared: what one family spends is gone for the next. Without one the
    // family gets its own for this size.
    HatchPreviewBudget own{int(W), int(H)};
    HatchPreviewBudget& left = budget ? *budget : own;
    if (left.spent())
        return;
    painter.setPen(QPen(lineColor, 1.0, Qt::SolidLine));
    const double k = 100.0 * scale;
    const double theta = family.angle * M_PI / 180.0;
    const double c = std::cos(theta), s = std::sin(theta);
    const double ox = family.originX * k, oy = family.originY * k;
    const double du = family.deltaX * k, dv = family.deltaY * k;
    QVector<double> dashes;
    dashes.reserve(family.dashes.size());
    for (double d : family.dashes)
        dashes.append(d * k);
    // Half the length laid for each line before clipping. No point of the rectangle is farther
    // from its lower left corner than about 1.42 times the longer side, so both ends lie outside
    // it.
    const double L = 2.5 * std::max(W, H);

    // The base point measured across the lines; line i lies at o + i * dv.
    const double o = oy * c - ox * s;
    double first = 0, last = 0;
    if (std::fabs(dv) >= kEpsilon) {
        const double corners[4][2] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
        double vmin = 0, vmax = 0;
        for (int i = 0; i < 4; ++i) {
            const double v = corners[i][1] * c - corners[i][0] * s;
            vmin = i == 0 ? v : std::min(vmin, v);
            vmax = i == 0 ? v : std::max(vmax, v);
        }
        const double a = (vmin - o) / dv, b = (vmax - o) / dv;
        first = std::floor(std::min(a, b));
        last = std::ceil(std::max(a, b));
    }
    // Checked in double before anything becomes an integer.
    if (!std::isfinite(first) || !std::isfinite(last) || !std::isfinite(o) || !std::isfinite(du))
        return;
    // Lines closer than a pixel: every stride-th, a pixel apart.
    const double stride = std::fabs(dv) >= kEpsilon && std::fabs(dv) < 1 ? std::ceil(1 / std::fabs(dv)) : 1;
    // Counted in integers: far from the origin a double line index no longer steps by one.
    const int lineCount = int(std::min(std::floor((last - first) / stride) + 1, double(kHatchMaxLinesPerFamily)));

    bool dashed = false, dots = false;
    double period = 0, ink = 0;
    for (double d : dashes) {
        if (d <= 0)
            dashed = true;
        dots = dots || d == 0;
        period += std::fabs(d);
        ink += std::max(d, 0.0);
    }
    // Dashes shorter than a pixel show as a line of their share of ink (dots
    // as a faint one); gaps alone show nothing.
    if (dashed && period > 0 && period < 1) {
        // Dashes of 0.3 and -0.2 pixels give 0.3 / 0.5, a line at 60 percent of the colour's
        // alpha.
        const double share = ink > 0 ? ink / period : dots ? 0.2 : 0.0;
        if (share <= 0)
            return;
        QColor toned = lineColor;
        toned.setAlphaF(lineColor.alphaF() * std::min(share, 1.0));
        painter.setPen(QPen(toned, 1.0, Qt::SolidLine));
        dashed = false;
    }
    long dashSteps = 0;
    const double phase0 = oy * s + ox * c;
    const auto draw = [&](const QPointF& a, const QPointF& b) {
        painter.drawLine(a, b);
        left.ink -= std::hypot(b.x() - a.x(), b.y() - a.y());
    };
    for (int n = 0; n < lineCount; ++n) {
        if (--left.steps < 0 || left.ink <= 0)
            return;
        const double i = first + n * stride;
        const double vi = i * dv + o;
        const double fx = -s * vi, fy = c * vi;
        const double ui = i * du + phase0;
        const double sx = fx - L * c, sy = fy - L * s;
        Clipped seg;
        if (!clipSegment(sx, sy, 2 * L * c, 2 * L * s, W, H, &seg))
            continue;
        if (!dashed) {
            // y runs up from the bottom here and down on the painter, hence H - y.
            draw(QPointF(seg.ax, H - seg.ay), QPointF(seg.bx, H - seg.by));
            continue;
        }
        if (!(period > 0) || !std::isfinite(period))
            continue;
        const double ua = seg.ax * c + seg.ay * s, ub = seg.bx * c + seg.by * s;
        const double umin = std::min(ua, ub), umax = std::max(ua, ub);
        // The last start of the pattern at or before the visible part, so the walk can begin with
        // dashes[0]: ui = 3, period 10 and umin = 27 give 23.
        double u = ui + std::floor((umin - ui) / period) * period;
        if (u < umin - period)
            u = u + std::floor((umin - u) / period) * period;
        if (!std::isfinite(u) || umax <= u)
            continue;
        int j = 0;
        while (u < umax) {
            // dashSteps runs on over all lines of the family. An element too short to move u at
            // all is still counted, which keeps this loop finite.
            if (++dashSteps > kHatchMaxDashStepsPerFamily || --left.steps < 0 || left.ink <= 0)
                return;
            const double d = dashes[j];
            const double next = u + std::fabs(d);
            if (next > umin && d > 0) {
                const double s0 = std::max(u, umin), s1 = std::min(next, umax);
                if (s1 > s0)
                    draw(QPointF(fx + s0 * c, H - (fy + s0 * s)), QPointF(fx + s1 * c, H - (fy + s1 * s)));
            }
            u = next;
            j = (j + 1) % dashes.size();
        }
    }
}
