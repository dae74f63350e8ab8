#include "kinds/geology/HatchPreview.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kEpsilon = 1e-9;

struct Clipped
{
    double ax, ay, bx, by;
};

// Liang-Barsky clipping of start + t * delta, t in [0, 1], to 0..W x 0..H.
bool clipSegment(double x0, double y0, double dx, double dy, double w, double h, Clipped* out)
{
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
    const double L = 2.5 * std::max(W, H);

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
            draw(QPointF(seg.ax, H - seg.ay), QPointF(seg.bx, H - seg.by));
            continue;
        }
        if (!(period > 0) || !std::isfinite(period))
            continue;
        const double ua = seg.ax * c + seg.ay * s, ub = seg.bx * c + seg.by * s;
        const double umin = std::min(ua, ub), umax = std::max(ua, ub);
        double u = ui + std::floor((umin - ui) / period) * period;
        if (u < umin - period)
            u = u + std::floor((umin - u) / period) * period;
        if (!std::isfinite(u) || umax <= u)
            continue;
        int j = 0;
        while (u < umax) {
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

QPixmap noPatternPixmap(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(QStringLiteral("#C0C0C0")), 1, Qt::SolidLine));
    painter.drawRect(0, 0, width - 1, height - 1);
    QFont font = painter.font();
    font.setPointSize(8);
    painter.setFont(font);
    painter.setPen(QColor(QStringLiteral("#A0A0A4")));
    const QString text = QStringLiteral("No pattern");
    const QRect box = QFontMetrics(font).boundingRect(text);
    painter.drawText((width - box.width()) / 2, (height + box.height()) / 2, text);
    return pixmap;
}

QPixmap renderPatternPixmap(const HatchPattern& pattern, int width, int height, double scale,
                            const QColor& background, const QColor& lineColor)
{
    if (!pattern.valid)
        return noPatternPixmap(width, height);
    QPixmap pixmap(width, height);
    pixmap.fill(background);
    if (pattern.families.isEmpty())
        return noPatternPixmap(width, height);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    HatchPreviewBudget budget(width, height);
    for (const HatchLineFamily& family : pattern.families) {
        if (budget.spent())
            break;
        drawHatchLineFamily(painter, family, QRect(0, 0, width, height), scale, lineColor, &budget);
    }
    return pixmap;
}

QPixmap renderHatchPreview(const QString& name, const QString& folder, int width, int height, double scale,
                           const QColor& background, const QColor& lineColor)
{
    HatchPattern pattern;
    if (!name.isEmpty()) {
        HatchPatternMap& library = hatchPatternLibrary();
        if (library.isEmpty() && !folder.isEmpty())
            loadHatchPatterns(folder);
        const auto it = library.constFind(name);
        if (it != library.constEnd())
            pattern = it.value();
    }
    return renderPatternPixmap(pattern, width, height, scale, background, lineColor);
}

QVector<HatchPreviewEntry> listHatchPatternPreviews(const QString& folder)
{
    QVector<HatchPreviewEntry> entries;
    if (folder.isEmpty())
        return entries;
    if (hatchPatternLibrary().isEmpty())
        loadHatchPatterns(folder);
    for (const HatchPattern& p : hatchPatternLibrary())
        if (p.valid && !p.name.isEmpty())
            entries.append({p.name, p.description, renderPatternPixmap(p, 100, 50, 1.0, Qt::white, Qt::black)});
    std::sort(entries.begin(), entries.end(),
              [](const HatchPreviewEntry& a, const HatchPreviewEntry& b) { return a.name < b.name; });
    return entries;
}
