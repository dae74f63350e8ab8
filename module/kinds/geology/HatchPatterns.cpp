/*
 * Keeps one library of hatch patterns shared by its callers and refills it from the pattern files
 * of a folder.
 */
#include "kinds/geology/HatchPatterns.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>
#include <QTextStream>
#include <cmath>

HatchPatternMap& hatchPatternLibrary()
{
    static HatchPatternMap library;
    return library;
}

void clearHatchPatterns()
{
    hatchPatternLibrary().clear();
}

void loadHatchPatterns(const QString& folder)
{
    HatchPatternMap& library = hatchPatternLibrary();
    // Cleared before the folder is checked, so an empty path or an absent folder leaves an empty
    // library, not the former one.
    library.clear();
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    if (!dir.exists())
        return;
    // The pattern mask ignores letter case; hidden files and subfolders are left out.
    const QFileInfoList all = dir.entryInfoList(QDir::Files, QDir::Unsorted);
    for (const QFileInfo& info : all) {
        if (!info.fileName().endsWith(QLatin1String(".pat"), Qt::CaseInsensitive))
            continue;
        for (const HatchPattern& p : parsePatFile(info.filePath()))
            if (p.valid && !p.name.isEmpty())
                library.insert(p.name, p);
    }
}
