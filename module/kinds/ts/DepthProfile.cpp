#include "kinds/ts/DepthProfile.h"

#include "core/TextNumbers.h"

#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double lerp(DepthProfile::const_iterator lo, DepthProfile::const_iterator hi, double depth)
{
    const double d0 = lo.key(), t0 = lo.value();
    const double d1 = hi.key(), t1 = hi.value();
    return (t1 - t0) * (depth - d0) / (d1 - d0) + t0;
}

// The step [lo, hi] that holds `depth`, with `strict` choosing the upper bound rule;
// false where none does or an end of it is not a number.
bool findStep(const DepthProfile& profile, double depth, bool strict, DepthProfile::const_iterator& lo,
              DepthProfile::const_iterator& hi)
{
    if (profile.size() < 2)
        return false;
    if (depth < profile.firstKey() || depth > profile.lastKey())
        return false;
    for (lo = profile.constBegin(), hi = std::next(lo); hi != profile.constEnd(); lo = hi, ++hi) {
        const bool inside = strict ? (lo.key() <= depth && depth < hi.key())
                                   : (lo.key() <= depth && depth <= hi.key());
        if (inside)
            return std::isfinite(lo.value()) && std::isfinite(hi.value());
    }
    return false;
}

bool interpolate(const DepthProfile& profile, double depth, double& value, bool strict)
{
    DepthProfile::const_iterator lo, hi;
    if (std::isnan(depth) || !findStep(profile, depth, strict, lo, hi))
        return false;
    value = lerp(lo, hi, depth);
    return true;
}

ExactRatio lerpExact(DepthProfile::const_iterator lo, DepthProfile::const_iterator hi, double depth)
{
    const ExactRatio d0 = ExactRatio::of(lo.key()), t0 = ExactRatio::of(lo.value());
    const ExactRatio d1 = ExactRatio::of(hi.key()), t1 = ExactRatio::of(hi.value());
    return t1.minus(t0).times(ExactRatio::of(depth).minus(d0)).dividedBy(d1.minus(d0)).plus(t0);
}

bool interpolateExact(const DepthProfile& profile, double depth, ExactRatio& value, bool strict)
{
    DepthProfile::const_iterator lo, hi;
    if (!std::isfinite(depth) || !findStep(profile, depth, strict, lo, hi))
        return false;
    const ExactRatio v = depth == lo.key()   ? ExactRatio::of(lo.value())
                         : depth == hi.key() ? ExactRatio::of(hi.value())
                                             : lerpExact(lo, hi, depth);
    if (!v.valid())
        return false;
    value = v;
    return true;
}

// A weighted mean over [from, to] cut to the profile's depths: a single depth is `atDepth`,
// each step's part inside goes to `add(lo, hi, top, bottom)`, and `finish(a, b)` turns the
// sum over the cut range [a, b] into the mean.
template <class AtDepth, class Add, class Finish>
bool meanOverSteps(const DepthProfile& profile, double from, double to, AtDepth atDepth, Add add, Finish finish)
{
    if (std::isnan(from) || std::isnan(to))
        return false;
    if (from == to)
        return atDepth(from);
    if (profile.isEmpty())
        return false;
    const double a = std::max(from, profile.firstKey());
    const double b = std::min(to, profile.lastKey());
    if (!(a < b))
        return false;
    auto lo = profile.constBegin();
    for (auto hi = std::next(lo); hi != profile.constEnd(); lo = hi, ++hi) {
        const double top = std::max(a, lo.key());
        const double bottom = std::min(b, hi.key());
        if (!(top < bottom))
            continue;  // the step lies outside [a, b] or only touches it
        // A cut inside a step needs both of its ends, so does a whole step.
        if (!std::isfinite(lo.value()) || !std::isfinite(hi.value()))
            return false;
        add(lo, hi, top, bottom);
    }
    return finish(a, b);
}

} // namespace

bool interpolateDepthProfileExact(const DepthProfile& profile, double depth, ExactRatio& value)
{
    return interpolateExact(profile, depth, value, false);
}

bool interpolateDepthProfileStrictExact(const DepthProfile& profile, double depth, ExactRatio& value)
{
    return interpolateExact(profile, depth, value, true);
}

bool weightedMeanDepthProfileExact(ExactRatio& mean, const DepthProfile& profile, double from, double to)
{
    ExactRatio sum = ExactRatio::whole(0);
    return meanOverSteps(
        profile, from, to, [&](double depth) { return interpolateDepthProfileExact(profile, depth, mean); },
        [&](DepthProfile::const_iterator lo, DepthProfile::const_iterator hi, double top, double bottom) {
            const ExactRatio vTop = top == lo.key() ? ExactRatio::of(lo.value()) : lerpExact(lo, hi, top);
            const ExactRatio vBottom = bottom == hi.key() ? ExactRatio::of(hi.value()) : lerpExact(lo, hi, bottom);
            sum = sum.plus(vTop.plus(vBottom).times(ExactRatio::of(bottom).minus(ExactRatio::of(top))));
        },
        [&](double a, double b) {
            // Each trapezoid's half is taken once, with the width.
            const ExactRatio m = sum.dividedBy(ExactRatio::whole(2).times(ExactRatio::of(b).minus(ExactRatio::of(a))));
            if (!m.valid())
                return false;
            mean = m;
            return true;
        });
}

double weightedMeanDepthProfileSlack(const DepthProfile& profile, double from, double to)
{
    // A reading's decimal lies within 1e-14 of its double (15 digits are
    // taken), the arithmetic adds less: a hundred times that a magnitude.
    constexpr double kShare = 1e-12;
    constexpr double kNone = std::numeric_limits<double>::infinity();
    if (profile.size() < 2 || !(from < to))
        return kNone;
    const double a = std::max(from, profile.firstKey());
    const double b = std::min(to, profile.lastKey());
    if (!(a < b))
        return kNone;
    // The largest value and depth of the steps the mean takes, their count
    // and the narrowest of them: a value moves the mean at most by its own
    // error, a depth by its error over the widths it makes.
    double values = 0, depths = std::max(std::fabs(a), std::fabs(b)), narrowest = kNone;
    int steps = 0;
    auto lo = profile.constBegin();
    for (auto hi = std::next(lo); hi != profile.constEnd(); lo = hi, ++hi) {
        if (!(std::max(a, lo.key()) < std::min(b, hi.key())))
            continue;
        if (!std::isfinite(lo.value()) || !std::isfinite(hi.value()) || !std::isfinite(hi.key() - lo.key()))
            return kNone;
        values = std::max({values, std::fabs(lo.value()), std::fabs(hi.value())});
        depths = std::max({depths, std::fabs(lo.key()), std::fabs(hi.key())});
        narrowest = std::min(narrowest, hi.key() - lo.key());
        ++steps;
    }
    if (steps == 0)
        return kNone;
    const double depthShare = kShare * depths * (2.0 * (steps + 1) / (b - a) + 6.0 / narrowest);
    if (!(depthShare < 1e-3))
        return kNone;
    return values * (2 * kShare + depthShare);
}

bool parseDepthProfile(DepthProfile& profile, const QString& text)
{
    if (text.isEmpty())
        return false;
    profile.clear();
    for (int start = 0, bar = 0; bar >= 0; start = bar + 1) {
        bar = text.indexOf(QLatin1Char('|'), start);
        const QStringRef part = text.midRef(start, bar < 0 ? -1 : bar - start);
        const int colon = part.indexOf(QLatin1Char(':'));
        if (colon < 0 || part.indexOf(QLatin1Char(':'), colon + 1) >= 0)
            continue;
        double depth = 0, value = 0;
        if (!readCNumber(part.left(colon), depth) || !readCNumber(part.mid(colon + 1), value))
            continue;
        // A depth that is not a number has no place in an ordered series.
        if (std::isinf(value) || std::isnan(depth))
            continue;
        profile.insert(depth, value);
    }
    return !profile.isEmpty();
}

bool interpolateDepthProfile(const DepthProfile& profile, double depth, double& value)
{
    return interpolate(profile, depth, value, false);
}

bool interpolateDepthProfileStrict(const DepthProfile& profile, double depth, double& value)
{
    return interpolate(profile, depth, value, true);
}

bool weightedMeanDepthProfile(double& mean, const DepthProfile& profile, double from, double to)
{
    double sum = 0;
    return meanOverSteps(
        profile, from, to, [&](double depth) { return interpolateDepthProfile(profile, depth, mean); },
        [&](DepthProfile::const_iterator lo, DepthProfile::const_iterator hi, double top, double bottom) {
            const double vTop = top == lo.key() ? lo.value() : lerp(lo, hi, top);
            const double vBottom = bottom == hi.key() ? hi.value() : lerp(lo, hi, bottom);
            sum += (vTop + vBottom) / 2.0 * (bottom - top);
        },
        [&](double a, double b) {
            mean = sum / (b - a);
            return true;
        });
}

void dropNonFiniteDepthValues(DepthProfile& profile)
{
    for (auto it = profile.begin(); it != profile.end();) {
        if (std::isfinite(it.value()))
            ++it;
        else
            it = profile.erase(it);
    }
}

QList<double> unionDepthProfileKeys(const QList<DepthProfile>& profiles)
{
    QVector<double> depths;
    for (const DepthProfile& p : profiles)
        for (auto it = p.constBegin(); it != p.constEnd(); ++it)
            if (!std::isnan(it.key()))
                depths.append(it.key() == 0 ? 0.0 : it.key());
    std::sort(depths.begin(), depths.end());
    depths.erase(std::unique(depths.begin(), depths.end()), depths.end());
    return QList<double>(depths.cbegin(), depths.cend());
}

QList<double> unionDepthProfileKeys(const QMap<int, DepthProfile>& profiles)
{
    return unionDepthProfileKeys(profiles.values());
}

bool coversDepthInterval(const DepthProfile& profile, double from, double to)
{
    return !profile.isEmpty() && from >= profile.firstKey() && to <= profile.lastKey();
}
