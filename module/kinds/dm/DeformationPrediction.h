#pragma once

#include "core/RowsRead.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <libpq-fe.h>

// The deformation prediction: for every mark of a scope, a least-squares line
// through its elevations measured in a range of cycles, extrapolated to a date.

// One listed mark with every measurement it has in dm_meas (whatever the
// range); where rows collide on a key, the later row (by date, cycle id) wins.
struct PredictionElement
{
    int elementId = -1;
    QString name;
    QMap<QDate, double> byDate;
    QMap<int, double> byCycle;
    QMap<int, QDate> dateByCycle;
};

// A part of the project: level 0 project, 1 object, 2 subobject, 3 position;
// id -1 for the whole database.
struct PredictionScope
{
    int level = 3;
    int id = -1;
};

// The numbers of one table row; `hasPrognosis` false when the range gives the
// mark fewer than 3 dated values ("--" in the table).
struct PredictionResult
{
    bool hasPrognosis = false;
    double baseElevation = 0;  // m
    double scatterMm = 0;
    double predicted = 0;  // m
    double deformationMm = 0;
};

// What the export and the store take of one table row, in model order.
struct PredictedMark
{
    int elementId = -1;
    QString name;
    QString predictedText;  // the elevation as the table shows it (4 decimals), "--" for none
};

namespace dmprediction {

// " where position_id=%1 " and its siblings by level; empty for id -1.
QString scopeWhere(const PredictionScope& scope);

// Reads the marks of the scope in name order with their measurements; the
// refusal when the marks or their measurements could not be read.
RowsRead<QVector<PredictionElement>> loadElements(PGconn* conn, const PredictionScope& scope);

// The mark's range series: for each cycle of the range (in range order) with a
// measurement, the local midnight of its date -> the elevation; a later cycle
// on the same date replaces the earlier value.
QMap<QDateTime, double> rangeSeries(const PredictionElement& mark, const QVector<int>& range);

// Every measurement of the mark keyed by the local midnight of its date.
QMap<QDateTime, double> allMeasurements(const PredictionElement& mark);

// The prognosis of one mark at the date. The range series enters the trend by
// calendar days (each date as whole days since 1970-01-01 in milliseconds, no
// time zone), so every computer gives the same prognosis; the charts keep the
// local midnights of rangeSeries.
PredictionResult calculate(const PredictionElement& mark, const QVector<int>& range, const QDate& predictionDate);

// The marks with a prognosis (not "--").
int marksWithPrognosis(const QVector<PredictedMark>& marks);

// Why marks show "--", in the user's words, for the line under the table:
// `withoutPrognosis` of `marks` have fewer than 3 dated values in the range
// of `rangeCycles` cycles. Empty when every mark has a prognosis.
QString noPrognosisText(int marks, int withoutPrognosis, int rangeCycles);

// The DM measurement file of the prognoses: header, then one line per mark
// with a prognosis; LF between lines, none after the last.
QString exportText(const QVector<PredictedMark>& marks, const QDate& predictionDate, const QString& serial);

// Writes UTF-8 text whole (core/WholeFile.h); false with the system's reason
// when it cannot (an existing file then stays as it was).
bool writeTextFile(const QString& path, const QString& text, QString* error = nullptr);

// Stores a named prediction with one data row per mark with a prognosis, all or
// nothing. Refuses an empty range ("не выбраны исходный и текущий циклы") and a
// list without prognoses ("нет элементов с прогнозом").
bool storePrediction(PGconn* conn, const QString& name, const QDate& predictionDate, const QVector<int>& range,
                     const QVector<PredictedMark>& marks, int* predictionId = nullptr, QString* error = nullptr);

} // namespace dmprediction
