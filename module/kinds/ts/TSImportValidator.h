#pragma once

#include "core/Sql.h"
#include "kinds/ts/DepthProfile.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVector>

class TSMeasure;

// Checks imported thermometric measurements against the criterion depth range
// of the well's position and against the well's latest measurement of an
// earlier cycle, and looks for outliers and steep changes inside that range.
// Within one read it keeps the position criteria, the cycle ends and each
// well's earlier series (one query per position and per well, not per row);
// clearCache forgets them after an import or a reload.
class TSImportValidator
{
public:
    static constexpr double meanChangeLimit = 1.0;  // °C
    static constexpr double outlierLimit = 0.2;     // °C
    static constexpr double gradientLimit = 0.2;    // °C per metre

    // The map (position id -> ids of its wells) belongs to the caller.
    explicit TSImportValidator(const QMap<int, QList<int>>* positionElements);

    // The TSMeasureValidity flags, also stored in the record with the means,
    // the criterion range and the outlier and gradient maps; a comparison
    // whose reads were refused (ComparisonUnread) with why (unreadWhy).
    int validate(TSMeasure* measure);
    // The first position (ascending id) whose wells hold the element, or -1.
    int positionOfElement(int elementId);
    void clearCache();
    // Reads the earlier series of every well given that is not read yet, in
    // one statement: a file naming thousands of wells then costs one round
    // trip, not one a well. A failed read leaves each well to ask for itself.
    void prefetch(const QVector<int>& elementIds);
    // The same read sent without waiting for it: the server reads while the
    // caller goes on. takeAhead takes its rows (a failed read leaves the
    // wells to prefetch); prefetch and validate take them first, clearCache
    // drops them.
    void prefetchAhead(const QVector<int>& elementIds);
    void takeAhead();

    // The outlier decision for an interior point: tested only when both
    // neighbours lie inside [minimum, maximum]; an outlier when it departs by
    // more than outlierLimit from the line between its neighbours.
    static bool isOutlier(double depthBefore, double before, double depth, double value, double depthAfter,
                          double after, double minimum, double maximum);
    // Whether the value changes by more than gradientLimit per metre from the
    // reading before (the depth below it): decided on the readings' decimals.
    static bool isSteep(double depthBefore, double before, double depth, double value);

private:
    struct Criterion
    {
        bool read = false;
        // The norms' read was refused: no verdict on the criterion either way;
        // why, naming who holds the table.
        bool refused = false;
        QString why;
        double minimum = 0;
        double maximum = 0;
    };
    struct Earlier
    {
        QDate cycleEnd;
        QString meas;
        // What the comparison takes from `meas`, worked out on first use for the range [from, to]:
        // every line of the file naming the well is compared with the same measurement. The
        // series itself is not kept: a file of 100,000 wells would hold each of them.
        bool judged = false;
        double from = 0;
        double to = 0;
        bool readable = false;
        double mean = 0;
        double slack = 0;  // how far `mean` may be from the exact one (weightedMeanDepthProfileSlack)
        // The exact mean, made only when a change near the limit needs it.
        bool exactJudged = false;
        bool exactRead = false;
        ExactRatio exactMean;
    };

    static Earlier earlierRow(const QDate& cycleEnd, const QString& meas);
    // The wells given whose earlier series are not read yet, each once.
    QVector<int> unreadWells(const QVector<int>& elementIds) const;
    // Keeps the earlier series of the wells asked for, read by the prefetch's statement.
    void keepEarlier(const sql::Result& r, const QVector<int>& wells);
    Criterion criterionOf(int positionId);
    // False, with why the server refused (naming who holds the table), when the query failed.
    bool loadCycleEnds(QString* why);
    // The well's measurements with a series, latest cycle end first; false,
    // with why, when the query failed.
    bool earlierOf(int elementId, QVector<Earlier>** out, QString* why);
    // The earlier measurement's series read and its means over [minimum, maximum] taken, once for the range.
    static const Earlier& judgeEarlier(Earlier& e, double minimum, double maximum);
    // Its exact mean over the range judged, made once.
    static const Earlier& judgeEarlierExactly(Earlier& e);
    // Whether the mean over [minimum, maximum] of `series` (`mean` on
    // doubles) departs from the earlier one by more than meanChangeLimit.
    static bool meanChanged(const DepthProfile& series, double mean, Earlier& previous, double minimum, double maximum);
    // isOutlier on readings already made exact.
    static bool isOutlierExact(const ExactRatio* depth, const ExactRatio* value, const double* depths,
                               const double* values, double minimum, double maximum);

    const QMap<int, QList<int>>* m_positionElements;
    QHash<int, int> m_positionOf;
    bool m_indexed = false;
    QHash<int, Criterion> m_criteria;
    QHash<int, QDate> m_cycleEnds;
    bool m_cycleEndsLoaded = false;
    QHash<int, QVector<Earlier>> m_earlier;
    sql::QueryAhead m_ahead;
    QVector<int> m_aheadWells;
};
