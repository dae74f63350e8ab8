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

QString decodePatBytes(const QByteArray& bytes)
{
    if (QTextCodec* bom = QTextCodec::codecForUtfText(bytes, nullptr))
        return bom->toUnicode(bytes);
    QTextCodec::ConverterState state;
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    const QString text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    return QTextCodec::codecForName("Windows-1251")->toUnicode(bytes);
}

namespace {

bool readNumber(const QString& field, double* value)
{
    // Sign, digits with "." and an optional exponent: what the C locale reads.
    bool ok = false;
    const double v = field.trimmed().toDouble(&ok);
    if (ok)
        *value = v;
    return ok;
}

} // namespace

bool parsePatLineFamily(const QString& line, HatchLineFamily* family)
{
    const QStringList pieces = line.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (pieces.size() < 5)
        return false;
    HatchLineFamily f;
    double* firstFive[5] = {&f.angle, &f.originX, &f.originY, &f.deltaX, &f.deltaY};
    for (int i = 0; i < 5; ++i)
        if (!readNumber(pieces[i], firstFive[i]))
            return false;
    for (int i = 5; i < pieces.size(); ++i) {
        double dash = 0;
        if (readNumber(pieces[i], &dash))
            f.dashes.append(dash);
    }
    if (!(f.angle >= 0))  // also refuses NaN
        return false;
    *family = f;
    return true;
}

QVector<HatchPattern> parsePatText(const QByteArray& bytes)
{
    QVector<HatchPattern> result;
    const QString text = decodePatBytes(bytes);
    HatchPattern current;
    bool inPattern = false;
    auto finish = [&]() {
        if (inPattern && !current.name.isEmpty() && !current.families.isEmpty()) {
            current.valid = true;
            result.append(current);
        }
        current = HatchPattern();
        inPattern = false;
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('*'))) {
            finish();
            const QString header = line.mid(1).trimmed();
            if (header.isEmpty())
                continue;
            const int comma = header.indexOf(QLatin1Char(','));
            if (comma <= 0) {
                current.name = header;
            } else {
                current.name = header.left(comma).trimmed();
                current.description = header.mid(comma + 1).trimmed();
            }
            inPattern = true;
            continue;
        }
        if (!inPattern)
            continue;
        HatchLineFamily family;
        if (parsePatLineFamily(line, &family))
            current.families.append(family);
    }
    finish();
    return result;
}

QVector<HatchPattern> parsePatFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parsePatText(file.readAll());
}
