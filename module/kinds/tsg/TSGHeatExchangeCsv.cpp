#include "kinds/tsg/TSGHeatExchangeCsv.h"

#include "core/CsvText.h"

#include "core/DecimalValue.h"
#include "core/WholeFile.h"
#include "core/MeasureNumber.h"

#include <QList>
#include <QStringList>
#include <QTextCodec>

namespace tsgcsv {

QString proposedFileName(const QString& entryName)
{
    QString name = entryName;
    for (const QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char('*'), QLatin1Char('.')})
        name.replace(c, QLatin1Char('_'));
    return QStringLiteral("Параметры теплообмена СОУ %1.csv").arg(name);
}

QByteArray exportBytes(const QVector<QPair<double, double>>& pairs)
{
    const QString separator = QStringLiteral(";");
    QStringList lines{csvtext::line({QStringLiteral("Скорость ветра м/с"), QStringLiteral(" a конд.")}, separator)};
    for (const auto& p : pairs)
        lines << csvtext::line({decimal::entered(p.first, 2), decimal::entered(p.second, 2)}, separator);
    return QTextCodec::codecForName("Windows-1251")->fromUnicode(lines.join(QLatin1Char('\n')));
}

bool writeFile(const QString& path, const QVector<QPair<double, double>>& pairs, QString* reason)
{
    return wholefile::write(path, exportBytes(pairs), reason);
}

QMap<double, double> parse(const QByteArray& bytes)
{
    QMap<double, double> pairs;
    const QString text = QTextCodec::codecForName("Windows-1251")->toUnicode(bytes);
    for (const csvtext::Record& record : csvtext::records(text, QStringLiteral(";"))) {
        const QStringList& fields = record.fields;
        if (fields.size() < 2)
            continue;
        // Each cell by the files' one number rule (a decimal comma too).
        const measurenumber::Cell speed = measurenumber::readCell(fields[0], measurenumber::Unit::Plain);
        const measurenumber::Cell coef = measurenumber::readCell(fields[1], measurenumber::Unit::Plain);
        if (speed.kind == measurenumber::Cell::Number && coef.kind == measurenumber::Cell::Number)
            pairs.insert(speed.value, coef.value);
    }
    return pairs;
}

} // namespace tsgcsv
