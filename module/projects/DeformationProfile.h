#pragma once

#include "core/RowsRead.h"
#include "projects/ElementPlace.h"
#include "projects/StoredProfile.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>
#include <limits>

class Position;
class ProfileLine;
class QStandardItemModel;
class QTableView;
namespace sql {
class Result;
}

// One deformation mark of a stored profile, with its values for the cycles
// last loaded.
struct DeformationProfilePoint : ProfilePlace
{
    bool hasValue = false;
    double meas_base = inf;
    double meas_current = inf;
    double delta = inf;   // meas_current - meas_base, m
};

// A deformation profile of a position: a named line through deformation
// marks, stored in deformation_profiles and deformation_profiles_points. The
// settlements come from a base and a current cycle (or a prediction) at every load.
class DeformationProfileClass : public StoredProfile<DeformationProfilePoint>
{
public:
    static constexpr double inf = std::numeric_limits<double>::infinity();

    DeformationProfileClass();

    bool hasPoints = false;
    bool showValues = false;
    int baseCycleId = -1;
    int currentCycleId = -1;
    QMap<int, QStringList> cycles;
    double minSettlementDiff = inf;
    double maxSettlementDiff = -inf;
    double minRelativeDiff = inf;
    double maxRelativeDiff = -inf;
    double maxSettlement = 0;
    double meanSettlement = 0;
    QList<int> cycleIds;
    bool usePrediction = false;
    int predictionId = -1;

    // Header and points with their values: true when the profile has points,
    // false when there is no such row or it has none; refused, why (naming who
    // holds the table), the points as they were: never a profile without marks.
    [[nodiscard]] RowsRead<bool> read();
    // Takes both cycles and, when the project knows both, reads for them;
    // refused, why.
    [[nodiscard]] RowsRead<ReadDone> setCycles(int baseCycle, int currentCycle);
    // Takes both cycles, and the range between them when the project knows
    // both (true), without reading.
    bool takeCycles(int baseCycle, int currentCycle);
    void loadProjectCycles();
    // Reads the points again for the cycles taken and starts the statistics
    // afresh; refused, why.
    [[nodiscard]] RowsRead<ReadDone> computeStatistics();

    // Sorts the records first .. last (both included) by ascending param; equal params in no set order.
    static void sortPointsByParam(DeformationProfilePoint* first, DeformationProfilePoint* last);

    // Output (DeformationProfileOutput.cpp).
    void fillTable(QStandardItemModel* model, QTableView* view, Position* position);
    // What the table's red and green mean, with the position's limits, for a
    // line under the table.
    QString colourNote(Position* position) const;
    void draw(const QString& layer, Position* position);

    // The settlement difference extremes over neighbouring pairs with values.
    void widenSettlementDiffs();
    // maxSettlement and meanSettlement over the points with values.
    void computeSettlements();

protected:
    QString insertStatement() const override;
    QString updateStatement() const override;
};

Q_DECLARE_METATYPE(DeformationProfileClass*)

// The marks with meas_base of the base cycle and meas_current of the current
// cycle or of the prediction: element_name, element_id, x, y, z, h, meas_base,
// meas_current; the next four placeholders are the box (candidatesInBox).
QString marksWithSettlementsStatement(int baseCycle, int current, bool prediction);
// meas_base and meas_current from columns 6 and 7 where they are not null; with
// both, hasValue and their difference.
void readSettlement(const sql::Result& r, int row, DeformationProfilePoint* p);
// The whole list sorted as sortPointsByParam sorts it.
void sortMarksByParam(QVector<DeformationProfilePoint>& points);
// The marks of those rows that lie in the corridor, by param, with their settlements.
void collectSettlementMarks(const sql::Result& r, const ProfileLine& line, double corridor,
                            QVector<DeformationProfilePoint>& points);

// The places a relative settlement difference is judged and printed with.
constexpr int kRelativeSettlementDecimals = 6;
// The relative settlement difference of two marks, |Δs| / plane distance,
// rounded once half away from zero at kRelativeSettlementDecimals places,
// decided exactly on the readings' and coordinates' decimals (0.0020005 is
// 0.002001) in whole numbers of any size, so exact for every coordinate and
// reading a double holds; 0 for two marks at one place, NaN for a mark
// without a finite settlement.
double relativeSettlementDiff(const DeformationProfilePoint& a, const DeformationProfilePoint& b);
double planeDistance(const DeformationProfilePoint& a, const DeformationProfilePoint& b);

// The texts of the settlement profile's table, in millimetres, exact on the
// readings' decimals with at least two places and every place they hold,
// rounded once where a mean needs it, no sign before 0.
// The settlement difference from mark a to mark b (b's settlement minus a's);
// empty when either mark has no settlement.
QString settlementDiffMillimetres(const DeformationProfilePoint& a, const DeformationProfilePoint& b);
// The largest and the mean absolute settlement of the marks with values, the
// mean at the places of the finest settlement; "0.00" for no such mark.
struct SettlementSummaryTexts
{
    QString maximum;
    QString mean;
};
SettlementSummaryTexts settlementSummaryMillimetres(const QVector<DeformationProfilePoint>& points);
