/*
 * Reads a legend table's position, rows and coloured cells out of a drawing's text dump with
 * regular expressions, and copies pictures into a folder on request.
 */
#include "support/DumpedLegend.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

DumpedLegend legendInDump(const QString& dump)
{
    DumpedLegend legend;
    const QRegularExpressionMatch table =
        QRegularExpression("TABLE .* at=\\(([-\\d.]+),([-\\d.]+),0\\) dir=\\S+ rows=(\\d+) cols=4").match(dump);
    if (!table.hasMatch())
        return legend;
    legend.found = true;
    legend.x = table.captured(1).toDouble();
    legend.y = table.captured(2).toDouble();
    legend.rows = table.captured(3).toInt();
    // Counts, over the whole dump, the empty cells of column index 3 that have a fill.
    legend.colourCells = dump.count(QRegularExpression("\\[\\d+,3\\] \"\" h=\\S+ align=\\d+ fill="));
    return legend;
}

void keepScreenshot(const QString& picture, const QString& name)
{
    const QString folder = qEnvironmentVariable("VELKA_SCREENSHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        QFile::copy(picture, QDir(folder).filePath(name));
}
