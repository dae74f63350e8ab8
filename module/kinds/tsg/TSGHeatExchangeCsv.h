#pragma once

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

// The heat-exchange table of a catalogue entry as a CSV file: a header, then
// "speed;coefficient" with 2 decimals, LF between lines and none after the
// last, in Windows-1251.
namespace tsgcsv {

// "Параметры теплообмена СОУ <name>.csv" with \ / * . in the name made "_".
QString proposedFileName(const QString& entryName);

QByteArray exportBytes(const QVector<QPair<double, double>>& pairs);
// Writes the bytes whole (core/WholeFile.h); false with the system's reason
// when the file cannot be written (the old file then stays as it was).
bool writeFile(const QString& path, const QVector<QPair<double, double>>& pairs, QString* reason = nullptr);

// The pairs of the lines whose first two ";" fields are C-locale numbers;
// a later speed replaces an earlier one, other lines are skipped.
QMap<double, double> parse(const QByteArray& bytes);

} // namespace tsgcsv
