#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>
#include <libpq-fe.h>

// The id of the stored measurement of each (element, cycle) pair that has one,
// in one query; the lowest id where a pair has several. Pairs without a row are
// absent from the result.
QHash<QPair<int, int>, int> existingMeasureIds(PGconn* conn, const QString& idColumn, const QString& measTable,
                                               const QVector<QPair<int, int>>& pairs);
