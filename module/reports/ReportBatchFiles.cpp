/*
 * Makes a distinct .docx path for each item of a batch and, separately, collects the paths to be
 * merged.
 */
#include "reports/ReportBatchFiles.h"

#include <QRegularExpression>

QString ReportBatchFiles::cleanedName(const QString& name)
{
    static const QRegularExpression forbidden(QStringLiteral("[<>\\\\/\"':?*|,=]"));
    return QString(name).remove(forbidden);
}

QString ReportBatchFiles::pathFor(const QString& name, int id)
{
    QString base = cleanedName(name);
    // A name of dots alone would leave the folder or hide the file.
    if (base.isEmpty() || base.count(QLatin1Char('.')) == base.size())
        base = QString::number(id);
    QString path = m_folder + QLatin1Char('/') + base + QStringLiteral(".docx");
    // With "A.docx" and "A_2.docx" taken, the loop stops at n = 3 and gives "A_3.docx"; files
    // already on disk are not looked at.
    for (int n = 2; m_taken.contains(path); ++n)
        path = m_folder + QLatin1Char('/') + base + QStringLiteral("_%1.docx").arg(n);
    m_taken.insert(path);
    return path;
}

void ReportBatchFiles::add(const QString& path)
{
    if (!m_paths.contains(path))
        m_paths << path;
}
