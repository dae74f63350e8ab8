/*
 * Judges one position for the first and last cycle of a range, and turns a table model into text
 * for export. The assessment loads the position, stops early when it does not exist or has no
 * norms, then runs the thermal, deformation and profile analyses and reduces their states to one.
 * The thermal and deformation analyses are given their cycle ids before read(), and
 * classifyCycles() follows only a successful read. A refused read ends the assessment with that
 * refusal instead of partial states.
 */
#include "analytics/PositionSummary.h"

#include "analytics/AnalyticsState.h"
#include "analytics/CycleRangeEnds.h"
#include "analytics/NormBands.h"
#include "analytics/TSAnalytics.h"
#include "core/CsvText.h"
#include "core/WholeFile.h"
#include "projects/Position.h"
#include "projects/PositionAttributes.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <QTextCodec>

RowsRead<PositionSummaryStates> assessPositionStates(int positionId, const QVector<int>& cycleRange,
                                                     const CycleMap& cycleMap)
{
    PositionSummaryStates states;
    const RowsRead<std::unique_ptr<Position>> read = Position::readWhole(positionId);
    if (!read)
        return read.refusal();
    // The analyses below take a pointer to this object, which the outer read result owns, so that
    // result has to outlive them.
    Position& position = **read;
    states.loaded = position.loaded;
    states.hasAttributes = normbands::anyNorm(position.attributes);
    // The four states returned here keep their default 5, and the two flags tell the caller which
    // condition failed.
    if (!states.loaded || !states.hasAttributes)
        return states;
    const int base = cycleRange.isEmpty() ? -1 : cycleRange.first();
    const int current = cycleRange.isEmpty() ? -1 : cycleRange.last();
    // The states compare the current cycle with the base: the cycles between
    // are not read.
    const QVector<int> ends = cycleRangeEnds(cycleRange);

    if (!position.ts_points.isEmpty()) {
        TSPositionAnalytics thermal(&position);
        thermal.cycleMap = cycleMap;
        thermal.setCycleIds(ends);
        if (const RowsRead<ReadDone> read = thermal.read(); !read)
            return read.refusal();
        thermal.classifyCycles();
        states.ground = thermal.cycles().value(current).positionState();
    }

    DMPositionAnalytics deformation(&position);
    deformation.cycleMap = cycleMap;
    deformation.addCycleIds(ends);
    if (const RowsRead<ReadDone> read = deformation.read(); !read)
        return read.refusal();
    deformation.classifyCycles();

    DMProfileAnalytics profiles(&position);
    if (const RowsRead<ReadDone> judged = profiles.evaluate(base, current, cycleMap); !judged)
        return judged.refusal();
    states.relative = profiles.state;

    // Without marks the settlement keeps its default 5; the deformation read above runs either
    // way, so its refusal ends the assessment even then.
    if (!position.dm_points.isEmpty())
        states.settlement = deformation.cycles().value(current).positionState();

    states.position = worstPositionState({states.ground, states.settlement, states.relative});
    return states;
}

QString summaryTableText(const QAbstractItemModel* model, QChar separator)
{
    QString text;
    if (!model)
        return text;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList fields;
        for (int column = 0; column < model->columnCount(); ++column)
            fields << model->index(row, column).data(Qt::DisplayRole).toString();
        text += csvtext::line(fields, separator) + QLatin1Char('\n');
    }
    return text;
}

bool writeWindows1251File(const QString& path, const QString& text, QString* error)
{
    QTextCodec* codec = QTextCodec::codecForName("Windows-1251");
    if (!codec)
        return false;
    // Characters that Windows-1251 lacks are written as a replacement character and cannot be
    // recovered from the file.
    return wholefile::write(path, codec->fromUnicode(text), error);
}
