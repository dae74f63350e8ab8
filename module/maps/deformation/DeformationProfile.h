#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <functional>
#include <QStringList>
#include <QVector>
#include <limits>

class Position;
class QStandardItemModel;
class QTableView;

// One deformation mark of a stored profile, with its values for the cycles
// last loaded.
struct DeformationProfilePoint
{
    static constexpr double inf = std::numeric_limits<double>::infinity();

    QString name;
    int element_id = -1;
    double x = inf;
    double y = inf;
    double z = inf;
    double h = 0;
    double param = inf;   // vertex index plus the fraction along the segment
    double dist = inf;    // along the line from its start, m
    bool hasValue = false;
    double meas_base = inf;
    double meas_current = inf;
    double delta = inf;   // meas_current - meas_base, m
};

// A deformation profile of a position: a named line through deformation
// marks, stored in deformation_profiles and deformation_profiles_points. The
// settlements come from a base and a current cycle (or a prediction) at every load.
class DeformationProfileClass
{
public:
    static constexpr double inf = std::numeric_limits<double>::infinity();

    QString name;
    int profile_id = -1;
    int position_id = -1;
    bool hasPoints = false;
    bool showValues = false;
    int baseCycleId = -1;
    int currentCycleId = -1;
    QVector<DeformationProfilePoint> points;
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

    // Header and points with their values; false when there is no such row.
    bool load();
    // Takes both cycles and, when the project knows both, loads for them.
    void setCycles(int baseCycle, int currentCycle);
    void loadProjectCycles();
    void computeStatistics();
    // Header and points in one transaction; a profile without points is refused.
    bool insert();
    // Header and point rows rewritten in one transaction.
    bool update();
    bool remove();
    bool existsInPosition() const;
    // The reason of the last failed insert or update, in the server's words.
    QString lastError() const { return m_lastError; }

    // Sorts the records first .. last (both included) by ascending param; equal params in no set order.
    static void sortPointsByParam(DeformationProfilePoint* first, DeformationProfilePoint* last);

    // Output (DeformationProfileOutput.cpp).
    void fillTable(QStandardItemModel* model, QTableView* view, Position* position);
    void draw(const QString& layer, Position* position);
    void drawPolyline(const QString& layer);

    // The settlement difference extremes over neighbouring pairs with values.
    void widenSettlementDiffs();
    // maxSettlement and meanSettlement over the points with values.
    void computeSettlements();

private:
    QString m_lastError;
};

Q_DECLARE_METATYPE(DeformationProfileClass*)

// "x y" with 3 decimals per point, joined by ",": the body of the LINESTRING.
template <typename Points>
QString lineStringCoordinates(const Points& points)
{
    QStringList pairs;
    for (const auto& p : points)
        pairs << QStringLiteral("%1 %2").arg(p.x, 0, 'f', 3).arg(p.y, 0, 'f', 3);
    return pairs.join(QLatin1Char(','));
}

// "(profile,element,param,dist)" groups joined by ",", the numbers with 4 decimals.
template <typename Points>
QString profilePointValues(int profileId, const Points& points)
{
    QStringList groups;
    for (const auto& p : points)
        groups << QStringLiteral("(%1,%2,%3,%4)").arg(profileId).arg(p.element_id).arg(p.param, 0, 'f', 4).arg(p.dist, 0, 'f', 4);
    return groups.join(QLatin1Char(','));
}

// Stores a profile (deformation or temperature) in one transaction: its row by
// `insertSql` (the name as $1, returning profile_id), then its point rows into
// `pointsTable`, made for the new id by `pointValues`. *profileId takes the new
// id only when both were written; false with the server's message in *error.
bool insertStoredProfile(const QString& insertSql, const QString& name, const QString& pointsTable,
                         const std::function<QString(int)>& pointValues, int* profileId, QString* error);
// The same for a stored profile: its row by `updateSql`, its point rows replaced.
bool updateStoredProfile(const QString& updateSql, const QString& name, const QString& pointsTable,
                         const QString& pointValues, int profileId, QString* error);
// Deletes the profile's row from the profiles table; true when the statement ran.
bool removeStoredProfile(const QString& profilesTable, int profileId);
// True when the profiles table holds that profile in that position (never for position -1).
bool storedProfileInPosition(const QString& profilesTable, int profileId, int positionId);

// The relative settlement difference of two marks: |difference| / plane distance, 0 at distance 0.
double relativeSettlementDiff(const DeformationProfilePoint& a, const DeformationProfilePoint& b);
double planeDistance(const DeformationProfilePoint& a, const DeformationProfilePoint& b);
