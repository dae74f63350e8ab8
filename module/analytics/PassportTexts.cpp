#include "analytics/PassportTexts.h"

#include "core/DecimalText.h"

#include <cmath>

namespace passporttexts {

namespace {

QString fixed(double v, int decimals)
{
    return decimal::fixed(v, decimals);
}

QStringList unsetLimits()
{
    return {QStringLiteral("--"), QStringLiteral("--"), QStringLiteral("--")};
}

// The three limit texts of a band: below its lower end, between its ends,
// above its upper end, the numbers with that many decimals.
QStringList bandTexts(double lower, double upper, int decimals, const QString& below, const QString& between,
                      const QString& above)
{
    return {below.arg(fixed(lower, decimals)), between.arg(fixed(lower, decimals), fixed(upper, decimals)),
            above.arg(fixed(upper, decimals))};
}

} // namespace

QString elementListText(int count, const QStringList& names, int limit)
{
    if (count == 0)
        return QStringLiteral("0");
    QString full = names.join(QLatin1Char(' '));
    if (full.size() > limit) {
        const int n = names.size();
        QStringList head, tail;
        // Each side grows by one name from its end while the shortened text
        // (both halves, the blanks beside them and " ... ") stays below the limit.
        for (int i = 0; i <= n / 2; ++i) {
            if (i == n - 1 - i)
                break;
            const QString& a = names.at(i);
            const QString& b = names.at(n - 1 - i);
            if (tail.join(QLatin1Char(' ')).size() + head.join(QLatin1Char(' ')).size() + 2 + a.size() + b.size() + 5
                >= limit)
                break;
            head.append(a);
            tail.prepend(b);
        }
        full = head.join(QLatin1Char(' ')) + QStringLiteral(" ... ") + tail.join(QLatin1Char(' '));
    }
    return QStringLiteral("%1 (%2) ").arg(QString::number(count), full);
}

QString deepIntervalText(const QString& deepMinText, const QString& deepMaxText)
{
    if (deepMinText == deepMaxText)
        return QStringLiteral("Глубина %1 м").arg(deepMinText);
    const QString none = QStringLiteral(" -- ");
    return QStringLiteral("Интервал от %1 м до %2 м")
        .arg(deepMinText.isEmpty() ? none : deepMinText, deepMaxText.isEmpty() ? none : deepMaxText);
}

QStringList temperatureLimitTexts(double th, double tbf, bool stored)
{
    if (!stored)
        return unsetLimits();
    return bandTexts(th, tbf, 1, QStringLiteral("Менее %1 °C "), QStringLiteral("От %1 °C  до %2 °C"),
                     QStringLiteral("Более %1 °C"));
}

QStringList averageDiffLimitTexts(double a)
{
    if (std::isinf(a) && a > 0)
        return unsetLimits();
    return bandTexts(a, 1.1 * a, 2, QStringLiteral("менее %1 см"), QStringLiteral("от %1 см до %2 см"),
                     QStringLiteral("более %1 см"));
}

QStringList relativeDiffLimitTexts(double r)
{
    if (std::isinf(r) && r > 0)
        return unsetLimits();
    return bandTexts(r, 1.1 * r, 6, QStringLiteral("менее %1 "), QStringLiteral("от %1 до  %2 "),
                     QStringLiteral("более %1 "));
}

} // namespace passporttexts
