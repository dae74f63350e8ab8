/*
 * Words the questions of a measurement import and turns the pressed button into the import's
 * answer. The two question builders show nothing themselves: each hands a text-making lambda to
 * one shared helper, and the box appears when the returned function is called with the rows'
 * names. Those names come one per row, so repeats are dropped where elements are named but kept
 * where rows are counted. The reasons text is built separately and passed in ready-made.
 */
#include "measures/ImportQuestions.h"

#include "core/RowsWord.h"
#include "core/YesNoForAll.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <QStringList>

namespace {

// The elements named in a question for many rows: the first few names, each once.
constexpr int kNamesShown = 5;

// The box of a question; text makes its text from the rows' names.
MeasureImportRun::Question question(QWidget* parent, std::function<QString(const QStringList&)> text)
{
    // The returned function outlives this call, so it keeps its own copy of the text maker; the
    // parent is a bare pointer and must still exist when the question is asked.
    return [parent, text](const QStringList& names) {
        switch (askYesNoAll(parent, QStringLiteral("Внимание"), text(names))) {
        case QMessageBox::Yes: return MeasureImportRun::Yes;
        case QMessageBox::YesToAll: return MeasureImportRun::YesToAll;
        case QMessageBox::NoToAll: return MeasureImportRun::NoToAll;
        // Whatever is not one of the three buttons above counts as No, so consent takes an
        // explicit button.
        default: return MeasureImportRun::No;
        }
    };
}

// "содержит" for one element, "содержат" for several.
QString containsWord(const QStringList& names)
{
    // Compares names instead of counting rows, because several rows may concern one element: "A",
    // "A" stays singular, "A", "B" is plural. An empty list skips the loop, so first() is not
    // reached on it.
    for (const QString& name : names)
        if (name != names.first())
            return QStringLiteral("содержат");
    return QStringLiteral("содержит");
}

} // namespace

QString rowsQuestionSubject(const QStringList& names)
{
    QStringList shown;
    QSet<QString> seen;
    for (const QString& name : names) {
        if (seen.contains(name))
            continue;
        // Recorded even past the display limit, so that the remainder can be counted: 7 distinct
        // names show 5 and end with " и ещё 2".
        seen.insert(name);
        if (shown.size() < kNamesShown)
            shown << name;
    }
    QString text = shown.join(QStringLiteral(", "));
    if (seen.size() > shown.size())
        text += QStringLiteral(" и ещё %1").arg(seen.size() - shown.size());
    return text;
}

QString rowsQuestionCount(const QStringList& names)
{
    if (names.size() < 2)
        return QString();
    // Counts rows, repeats included: two rows of one element give 2 here although the subject
    // names it once.
    return QStringLiteral(" (%1 %2 файла)").arg(names.size()).arg(rowsWord(names.size()));
}

MeasureImportRun::Question overwriteQuestion(QWidget* parent, const QString& nounAndSpace)
{
    return question(parent, [nounAndSpace](const QStringList& names) {
        return nounAndSpace + rowsQuestionSubject(names) + QStringLiteral(" уже ") + containsWord(names) +
               QStringLiteral(" измерения для заданного цикла") + rowsQuestionCount(names) +
               QStringLiteral(".\n Перезаписать данные измерений? ");
    });
}

MeasureImportRun::Question invalidDataQuestion(QWidget* parent, const QString& nounAndSpace, const QString& reasons)
{
    return question(parent, [nounAndSpace, reasons](const QStringList& names) {
        const QString count = rowsQuestionCount(names);
        // The count brings its own leading space; without one, a single space keeps the gap before
        // the full stop.
        return nounAndSpace + rowsQuestionSubject(names) + QLatin1Char(' ') + containsWord(names) +
               QStringLiteral(" невалидные данные") + (count.isEmpty() ? QStringLiteral(" ") : count) +
               QStringLiteral(".\n Импортировать их? ") + reasons;
    });
}

QString countedReasonsText(const QStringList& reasonOfEachRow)
{
    // A QHash has no dependable order, so this list remembers first appearance: "A", "", "B", "A"
    // gives A with 2, then B with 1.
    QStringList order;
    QHash<QString, int> counts;
    for (const QString& reason : reasonOfEachRow) {
        if (reason.isEmpty())
            continue;
        if (!counts.contains(reason))
            order << reason;
        ++counts[reason];
    }
    QStringList parts;
    for (const QString& reason : qAsConst(order)) {
        const int n = counts.value(reason);
        parts << QStringLiteral("%1 — %2 %3").arg(reason).arg(n).arg(rowsWord(n));
    }
    return parts.join(QStringLiteral("; "));
}

QString invalidReasonsText(const QStringList& reasonOfEachRow, const QString& criterionHint)
{
    const QString counted = countedReasonsText(reasonOfEachRow);
    if (counted.isEmpty())
        return QString();
    QSet<QString> distinct(reasonOfEachRow.cbegin(), reasonOfEachRow.cend());
    // Rows without a reason must not turn the label plural: "A" and "" still make one distinct
    // reason.
    distinct.remove(QString());
    const bool several = distinct.size() > 1;
    QString text = (several ? QStringLiteral("\nПричины: ") : QStringLiteral("\nПричина: ")) + counted;
    // Matches part of the reason's wording, so rewording that phrase where reasons are made would
    // silently drop the hint.
    const bool criterionMissing = std::any_of(reasonOfEachRow.cbegin(), reasonOfEachRow.cend(), [](const QString& reason) {
        return reason.contains(QStringLiteral("Не задан критерий"));
    });
    if (criterionMissing && !criterionHint.isEmpty())
        text += QLatin1Char('\n') + criterionHint;
    return text;
}
