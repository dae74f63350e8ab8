#pragma once

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// The heat-exchange table of a catalogue entry as a CSV file: a header, then
// "speed;coefficient" with at least 2 decimals and every digit a value needs
// to read back as the same number, LF between lines and none after the last,
// in Windows-1251.
namespace tsgcsv {

// "Параметры теплообмена СОУ <name>.csv" with \ / * . in the name made "_".
QString proposedFileName(const QString& entryName);

QByteArray exportBytes(const QVector<QPair<double, double>>& pairs);
// Writes the bytes whole (core/WholeFile.h); false with the system's reason
// when the file cannot be written (the old file then stays as it was).
bool writeFile(const QString& path, const QVector<QPair<double, double>>& pairs, QString* reason = nullptr);

// The pairs of the lines whose first two ";" fields are numbers (read by the
// files' one rule); a later speed replaces an earlier one. A line without a
// digit in them (the header) is skipped; a line whose fields are not two
// numbers is left out and named, with why, in `refused`.
QMap<double, double> parse(const QByteArray& bytes, QStringList* refused = nullptr);

} // namespace tsgcsv
