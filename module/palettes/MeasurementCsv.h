#pragma once

#include "palettes/KindManagers.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVector>

// One line of the measurement export: an element's measurement of one cycle.
struct MeasureExportRow
{
    QString elementName;
    QDate date;
    kindmanagers::MeasureValues values;
};

// True for the kinds the export has a layout for: ts, dm, rp, ggs.
bool isExportableMeasureKind(const QString& prefix);

// The CSV text of the rows in the kind's layout: UTF-8 without a byte-order
// mark, ";" between unquoted fields, each line ending with "\n"; thermometric
// wells in blocks, each headed by its depths.
QByteArray measurementCsv(const QString& prefix, const QVector<MeasureExportRow>& rows);

// The caption of a depth column: one decimal, none when that ends in ".0".
QString depthCaption(double depth);

enum class CsvWriteStatus { Written, CannotOpen, WriteFailed };

// Writes the bytes whole (core/WholeFile.h), so an existing file stays as it
// was unless the whole text was written; `reason` gets the system's reason.
CsvWriteStatus writeCsvFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr);
