/*
 * Turns a table of wind speeds and coefficients into Windows-1251 text and back. Writing goes from
 * pairs to lines to bytes and then to the file; reading splits the decoded text into records and
 * keeps those whose first two cells are numbers. Both directions must agree on the encoding and
 * the ";" separator.
 */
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
    // The entry name is cleaned before it goes into the pattern, so the dot of ".csv" stays:
    // "A/B.1" becomes "A_B_1" in the file name.
    for (const QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char('*'), QLatin1Char('.')})
        name.replace(c, QLatin1Char('_'));
    return QStringLiteral("Параметры теплообмена СОУ %1.csv").arg(name);
}

QByteArray exportBytes(const QVector<QPair<double, double>>& pairs)
{
    const QString separator = QStringLiteral(";");
    QStringList lines{csvtext::line({QStringLiteral("Скорость ветра м/с"), QStringLiteral(" a конд.")}, separator)};
    for (const auto& p : pairs)
        // Every digit the double needs to read back as itself, no more.
        lines << csvtext::line({decimal::exact(p.first, 2), decimal::exact(p.second, 2)}, separator);
    // Joining puts a line feed only between lines, so a table without pairs gives the header
    // alone.
    return QTextCodec::codecForName("Windows-1251")->fromUnicode(lines.join(QLatin1Char('\n')));
}

bool writeFile(const QString& path, const QVector<QPair<double, double>>& pairs, QString* reason)
{
    return wholefile::write(path, exportBytes(pairs), reason);
}

QMap<double, double> parse(const QByteArray& bytes, QStringList* refused)
{
    QMap<double, double> pairs;
    const QString text = QTextCodec::codecForName("Windows-1251")->toUnicode(bytes);
    for (const csvtext::Record& record : csvtext::records(text, QStringLiteral(";"))) {
        // value() gives an empty string for a missing field, so a short line such as "5" is read
        // without going out of range and is refused for its second cell.
        const QStringList& fields = record.fields;
        // Each cell by the files' one number rule (a decimal comma too).
        const measurenumber::Cell speed = measurenumber::readCell(fields.value(0), measurenumber::Unit::Plain);
        const measurenumber::Cell coef = measurenumber::readCell(fields.value(1), measurenumber::Unit::Plain);
        if (speed.isNumber() && coef.isNumber()) {
            // The map sorts by speed and holds one coefficient for each: "5;10" followed by "5;12"
            // leaves 5 with 12.
            pairs.insert(speed.value, coef.value);
            continue;
        }
        if (speed.kind == measurenumber::Cell::None && coef.kind == measurenumber::Cell::None)
            continue;  // a header or an empty line
        // The first cell that is not a number gives the reason. With "5;" it is the coefficient,
        // which holds no number, so the line is named with the general text about two numbers.
        // Without a list the line is dropped silently.
        if (refused) {
            const measurenumber::Cell& bad = speed.isNumber() ? coef : speed;
            *refused << QStringLiteral("Строка %1: %2")
                            .arg(record.line)
                            .arg(bad.kind == measurenumber::Cell::Refused ? bad.reason
                                                                          : QStringLiteral("нужны два числа"));
        }
    }
    return pairs;
}

} // namespace tsgcsv
