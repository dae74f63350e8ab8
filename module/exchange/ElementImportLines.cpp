#include "exchange/ElementImportLines.h"

#include "core/MeasureNumber.h"

#include <QFile>
#include <QTextCodec>

double parseImportNumber(const QString& text, measurenumber::Unit unit)
{
    const measurenumber::Cell cell = measurenumber::readCell(text, unit);
    return cell.kind == measurenumber::Cell::Number ? cell.value : kNoImportNumber;
}

bool refusedImportNumber(const QString& text, measurenumber::Unit unit)
{
    return measurenumber::readCell(text, unit).kind == measurenumber::Cell::Refused;
}

QString customSeparator(const QString& typed)
{
    const QString trimmed = typed.trimmed();
    return trimmed.isEmpty() ? typed : trimmed;
}

QStringList splitImportLine(const QString& line, const QString& separator)
{
    if (separator.isEmpty())
        return QStringList{line};
    return line.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

void splitImportLine(const QString& line, const QString& separator, std::vector<QStringRef>& cells)
{
    cells.clear();
    if (separator.isEmpty()) {
        cells.push_back(QStringRef(&line));
        return;
    }
    int from = 0;
    for (int at; (at = line.indexOf(separator, from)) >= 0; from = at + separator.size())
        cells.push_back(line.midRef(from, at - from));
    cells.push_back(line.midRef(from));
}

QVector<ImportLine> readImportLines(const QString& path, bool windows1251)
{
    QVector<ImportLine> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (bytes.isEmpty())
        return lines;
    QList<QByteArray> raw = bytes.split('\n');
    if (bytes.endsWith('\n'))
        raw.removeLast();
    QTextCodec* codec = QTextCodec::codecForName(windows1251 ? "Windows-1251" : "UTF-8");
    lines.reserve(raw.size());
    for (QByteArray& line : raw) {
        if (line.endsWith('\r'))
            line.chop(1);
        QTextCodec::ConverterState state;
        ImportLine decoded;
        decoded.text = codec->toUnicode(line.constData(), line.size(), &state);
        decoded.decodable = state.invalidChars == 0 && state.remainingChars == 0;
        lines.append(decoded);
    }
    return lines;
}

QString undecodableLineStatus()
{
    return QStringLiteral("Ошибка: строка не читается в выбранной кодировке");
}

bool isWellFormed(int cellCount, const ImportColumns& columns)
{
    for (const int column : columns) {
        if (column >= cellCount)
            return false;
    }
    return true;
}
