/*
 * Turns measurement rows into semicolon-separated CSV text and writes the bytes to a file. The
 * kind prefix chooses the columns and the least number of decimals; for "ts" the columns also
 * depend on the depths found in each row. Text is built in full in memory before the file is
 * touched, so formatting and writing can fail or change independently.
 */
#include "palettes/MeasurementCsv.h"

#include "core/CsvText.h"
#include "core/DecimalValue.h"
#include "core/WholeFile.h"

#include <QStringList>

#include <cmath>

namespace {

// A reading with at least `decimals` places and every digit the stored
// double needs to be read back as itself (a reading of 16 or 17 significant
// digits too); a missing one an empty cell, which the import reads as no data.
QString fixed(double value, int decimals)
{
    // NaN and infinity become the empty cell.
    return std::isfinite(value) ? decimal::exact(value, decimals) : QString();
}

QString dateText(const QDate& date)
{
    // An invalid date gives an empty string in Qt, hence an empty cell.
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

double valueAt(const MeasureExportRow& row, int index)
{
    return index < row.values.values.size() ? row.values.values.at(index) : 0.0;
}

void appendLine(QString& text, const QStringList& fields)
{
    text += csvtext::line(fields, QStringLiteral(";"));
    text += QLatin1Char('\n');
}

void appendTsRows(QString& text, const QVector<MeasureExportRow>& rows)
{
    QList<double> kept;
    for (const MeasureExportRow& row : rows) {
        const QList<double> depths = row.values.series.keys();
        // A header is repeated whenever the depths differ from the previous row's. Rows with
        // depths {0.5, 1}, {0.5, 1} and {0.5, 1, 2} give header, row, row, header, row, so each
        // row stands under captions that match its cells.
        if (depths != kept) {
            QStringList header = {QStringLiteral("Имя"), QStringLiteral("Серийный номер"), QStringLiteral("Дата замера"),
                                  QStringLiteral("Время замера"), QStringLiteral("Темп.возд")};
            for (double depth : depths)
                header << depthCaption(depth);
            appendLine(text, header);
            kept = depths;
        }
        // The time column is the same constant in each row; only the date comes from the
        // measurement.
        QStringList fields = {row.elementName, row.values.deviceSerial, dateText(row.date), QStringLiteral("12:00:00"),
                              fixed(row.values.airTemperature, 2)};
        for (double depth : kept)
            fields << fixed(row.values.series.value(depth), 2);
        appendLine(text, fields);
    }
}

} // namespace

bool isExportableMeasureKind(const QString& prefix)
{
    // These prefixes must match the branches of measurementCsv, which returns no bytes for any
    // other.
    return prefix == QLatin1String("ts") || prefix == QLatin1String("dm") || prefix == QLatin1String("rp") ||
           prefix == QLatin1String("ggs");
}

QString depthCaption(double depth)
{
    // One decimal is the minimum, not a rounding: 10 becomes "10.0" and then "10", 0.5 stays
    // "0.5", and 1.25 keeps both its digits.
    QString text = fixed(depth, 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

QByteArray measurementCsv(const QString& prefix, const QVector<MeasureExportRow>& rows)
{
    QString text;
    if (prefix == QLatin1String("ts")) {
        appendTsRows(text, rows);
    } else if (prefix == QLatin1String("dm")) {
        appendLine(text, {QStringLiteral("Имя"), QStringLiteral("Дата"), QStringLiteral("Отметка"),
                          QStringLiteral("SN прибора")});
        for (const MeasureExportRow& row : rows)
            appendLine(text, {row.elementName, dateText(row.date), fixed(valueAt(row, 0), 3), row.values.deviceSerial});
    } else if (prefix == QLatin1String("rp")) {
        appendLine(text, {QStringLiteral("Имя"), QStringLiteral("Дата"), QStringLiteral("Отметка"),
                          QStringLiteral("Точность"), QStringLiteral("SN прибора")});
        // For this kind the first value is the mark, with at least four decimals, and the second
        // its accuracy, with at least two.
        for (const MeasureExportRow& row : rows)
            appendLine(text, {row.elementName, dateText(row.date), fixed(valueAt(row, 0), 4), fixed(valueAt(row, 1), 2),
                              row.values.deviceSerial});
    } else if (prefix == QLatin1String("ggs")) {
        appendLine(text, {QStringLiteral("Имя"), QStringLiteral("Дата"), QStringLiteral("Уровень ГВ"),
                          QStringLiteral("SN прибора")});
        for (const MeasureExportRow& row : rows)
            appendLine(text, {row.elementName, dateText(row.date), fixed(valueAt(row, 0), 2), row.values.deviceSerial});
    }
    return text.toUtf8();
}

CsvWriteStatus writeCsvFile(const QString& path, const QByteArray& bytes, QString* reason)
{
    // Set inside the callback, so after a failure it tells whether writing had begun: false means
    // the callback never ran and gives CannotOpen, true gives WriteFailed.
    bool opened = false;
    const bool written = wholefile::write(
        path,
        [&](QFileDevice& out, QString*) {
            opened = true;
            return wholefile::writeAll(out, bytes);
        },
        reason);
    if (written)
        return CsvWriteStatus::Written;
    return opened ? CsvWriteStatus::WriteFailed : CsvWriteStatus::CannotOpen;
}
