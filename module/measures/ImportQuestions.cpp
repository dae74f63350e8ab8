#include "measures/ImportQuestions.h"

#include "core/YesNoForAll.h"

#include <QHash>

#include <algorithm>
#include <QStringList>

namespace {

MeasureImportRun::Question question(QWidget* parent, const QString& start, const QString& end)
{
    return [parent, start, end](const QString& name) {
        switch (askYesNoAll(parent, QStringLiteral("Внимание"), start + name + end)) {
        case QMessageBox::Yes: return MeasureImportRun::Yes;
        case QMessageBox::YesToAll: return MeasureImportRun::YesToAll;
        case QMessageBox::NoToAll: return MeasureImportRun::NoToAll;
        default: return MeasureImportRun::No;
        }
    };
}

} // namespace

MeasureImportRun::Question overwriteQuestion(QWidget* parent, const QString& nounAndSpace)
{
    return question(parent, nounAndSpace,
                    QStringLiteral(" уже содержит измерения для заданного цикла.\n Перезаписать данные измерений? "));
}

MeasureImportRun::Question invalidDataQuestion(QWidget* parent, const QString& nounAndSpace, const QString& reasons)
{
    return question(parent, nounAndSpace, QStringLiteral(" содержит невалидные данные .\n Импортировать их? ") + reasons);
}

QString invalidReasonsText(const QStringList& reasonOfEachRow, const QString& criterionHint)
{
    QStringList order;
    QHash<QString, int> counts;
    for (const QString& reason : reasonOfEachRow) {
        if (reason.isEmpty())
            continue;
        if (!counts.contains(reason))
            order << reason;
        ++counts[reason];
    }
    if (order.isEmpty())
        return QString();
    QStringList parts;
    for (const QString& reason : order) {
        const int n = counts.value(reason);
        const int tens = n % 100, ones = n % 10;
        const QString rows = tens / 10 != 1 && ones == 1                 ? QStringLiteral("строка")
                             : tens / 10 != 1 && ones >= 2 && ones <= 4 ? QStringLiteral("строки")
                                                                        : QStringLiteral("строк");
        parts << QStringLiteral("%1 — %2 %3").arg(reason).arg(n).arg(rows);
    }
    QString text = (order.size() == 1 ? QStringLiteral("\nПричина: ") : QStringLiteral("\nПричины: ")) +
                   parts.join(QStringLiteral("; "));
    const bool criterionMissing = std::any_of(order.cbegin(), order.cend(), [](const QString& reason) {
        return reason.contains(QStringLiteral("Не задан критерий"));
    });
    if (criterionMissing && !criterionHint.isEmpty())
        text += QLatin1Char('\n') + criterionHint;
    return text;
}
