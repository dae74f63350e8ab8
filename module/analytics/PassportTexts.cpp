/*
 * Turns the passport's numbers and names into finished display texts, without touching a widget or
 * the database. The element list and depth texts are built here, while the limit functions pass
 * their numbers on to normbands, so the wording of those cells is kept in one place.
 */
#include "analytics/PassportTexts.h"

#include "analytics/NormBands.h"

namespace passporttexts {

namespace {

QStringList unsetLimits()
{
    return {QStringLiteral("--"), QStringLiteral("--"), QStringLiteral("--")};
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
            // On an odd count both ends meet at the middle name, which would otherwise go into
            // both halves. With the five names a1 to a5 and a limit of 12, the first pair needs
            // 0+0+2+2+2+5 = 11 and is taken, the next needs 15 and stops the loop, giving "a1 ...
            // a5".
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
    // Both values go in with one call, so a name that itself contains "%2" is not replaced.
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
    return normbands::groundTemperatureTexts(th, tbf);
}

QStringList averageDiffLimitTexts(double a)
{
    return normbands::settlementTexts(a);
}

QStringList relativeDiffLimitTexts(double r)
{
    return normbands::relativeSettlementTexts(r);
}

} // namespace passporttexts
