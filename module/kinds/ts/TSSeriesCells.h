#pragma once

#include <QChar>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringRef>
#include <QVector>

// The series cells of a thermometric logger's lines: the depths of a header
// line and, in a data line under it, the temperatures at those depths, read
// as (depth, temperature) pairs over the cells from `first` up to the last
// `trailing` ones. Codes: 0 read, 3 malformed, 4 more temperatures than
// depths.
namespace tsseries {

using Point = QPair<double, double>;  // depth (m), temperature (°C)

// Reads the depths from the header line and the temperatures from the data
// line, both split at `separator`, into `points`; pairs without a temperature
// are dropped whatever the code. Every cell is read by the measurement files'
// one number rule (core/MeasureNumber.h): a depth in metres, a
// temperature in °C; a cell that holds no one number gives 3 and, when
// `reason` is given, the column and why.
int read(const QString& header, const QString& data, QChar separator, int first, int trailing, QVector<Point>* points,
         QString* reason = nullptr);
// The depths of a header line's series cells, for the read below: 0 read, 3
// at a cell without a number (the depths before it kept), -1 when first lies
// beyond the line's cells.
int readDepths(const QString& header, QChar separator, int first, int trailing, QVector<double>* depths,
               QString* reason = nullptr);
// read with the header's depths read once by readDepths.
int read(const QVector<double>& depths, int depthCode, const QStringRef& data, QChar separator, int first,
         int trailing, QVector<Point>* points, QString* reason = nullptr);
// Appends (depth, +inf) per header cell; 0, or 3 at a non-empty cell without a number.
int appendDepths(const QStringList& cells, QVector<Point>* points);
// Fills the temperatures of the pairs in order; 0, 3 or 4 (see read).
int readTemperatures(const QStringList& cells, QVector<Point>* points);

} // namespace tsseries
