#include "core/SaveFileName.h"

#include "nrxhostgate/hostfiledialogs.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>

namespace {

// The name patterns of one filter: those inside its parentheses, or the
// whole text when it has none.
QStringList patternsOf(const QString& filter)
{
    const QString first = filter.section(QStringLiteral(";;"), 0, 0);
    static const QRegularExpression inParentheses(QStringLiteral("\\(([^)]*)\\)"));
    const QRegularExpressionMatch match = inParentheses.match(first);
    const QString patterns = match.hasMatch() ? match.captured(1) : first;
    return patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

QString withFilterSuffix(const QString& path, const QString& filter)
{
    if (path.isEmpty())
        return path;
    QStringList suffixes;
    for (const QString& pattern : patternsOf(filter)) {
        if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*"))
            return path;
        if (pattern.startsWith(QLatin1String("*.")) && pattern.size() > 2)
            suffixes << pattern.mid(1);  // ".csv"
    }
    if (suffixes.isEmpty())
        return path;
    for (const QString& suffix : suffixes)
        if (path.endsWith(suffix, Qt::CaseInsensitive))
            return path;
    return path + suffixes.first();
}

QString askSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedFilter)
{
    QString chosenFilter = selectedFilter && !selectedFilter->isEmpty() ? *selectedFilter : filter;
    const QString path = hostGetSaveFileName(parent, caption, dir, filter, &chosenFilter);
    if (selectedFilter)
        *selectedFilter = chosenFilter;
    const QString named = withFilterSuffix(path, chosenFilter);
    // The dialog asked about replacing the name chosen, not the one with the
    // suffix: a file of that name is not replaced without a question.
    if (named != path && QFileInfo::exists(named)
        && QMessageBox::question(parent, caption.isEmpty() ? QStringLiteral("Сохранить как") : caption,
                                 QStringLiteral("Файл %1 уже существует.\nЗаменить его?").arg(named),
                                 QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
        return QString();
    return named;
}
