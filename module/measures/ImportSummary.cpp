/*
 * Puts an import's counters into one line, adding the bracketed part about valid and questioned
 * rows only when some row was verified.
 */
#include "measures/ImportSummary.h"

#include <QHash>

QString ValidatedImportCounts::text() const
{
    QString out = QStringLiteral("Всего: %1 | Без данных: %2 | Верифицированных: %3").arg(total).arg(withoutData).arg(verified);
    if (verified == 0)
        return out;
    out += QStringLiteral(" (валидных %1").arg(valid);
    if (!askedReasons.isEmpty()) {
        // Not errors: the rows the user is asked about and may still import, each counted once under its verdict.
        QStringList order;
        QHash<QString, int> counts;
        for (const QString& reason : askedReasons) {
            if (!counts.contains(reason))
                order << reason;
            // An empty verdict is counted under its own key and only renamed for display, so the
            // numbers listed still add up to askedReasons.size().
            ++counts[reason];
        }
        QStringList parts;
        for (const QString& reason : qAsConst(order))
            parts << QStringLiteral("%1 %2").arg(reason.isEmpty() ? QStringLiteral("Неизвестно") : reason).arg(counts.value(reason));
        out += QStringLiteral(", с вопросом при импорте %1: %2").arg(askedReasons.size()).arg(parts.join(QStringLiteral("; ")));
    }
    return out + QLatin1Char(')');
}
