#pragma once

#include "core/RowsRead.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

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

// Draws the polyline through the vertices on the layer in the colour, when the
// layer exists (unlocked for it).
void drawProfileLine(const QString& layer, const QVector<QPointF>& vertices, int colour);

// What a stored profile of either kind holds and does: its row in `table`
// (profile_id, position_id, profile_name, geom) and its point rows in
// `table`_points.
class StoredProfileRecord
{
public:
    virtual ~StoredProfileRecord() = default;

    QString name;
    int profile_id = -1;
    int position_id = -1;

    // Header and points in one transaction; a profile without points is refused.
    virtual bool insert() = 0;
    // Header and point rows rewritten in one transaction.
    virtual bool update() = 0;
    // Deletes the profile's row from the profiles table; true when the statement ran.
    bool remove();
    // True when the profiles table holds the profile in its position (never
    // for position -1), false when it does not; refused, why, naming who
    // holds the table.
    RowsRead<bool> storedInPosition() const;
    // An update when the position holds the profile already, else an insert.
    // Not known (refused), nothing is written and lastError says why: never
    // a second row of a stored profile.
    bool save()
    {
        const RowsRead<bool> stored = storedInPosition();
        if (!stored) {
            m_lastError = stored.why();
            return false;
        }
        return *stored ? update() : insert();
    }
    // The reason of the last failed insert or update, in the server's words.
    QString lastError() const { return m_lastError; }

    virtual QStringList elementNames() const = 0;
    // The line through the points on the layer, in the kind's colour (marks 5,
    // wells 1), when the layer exists.
    virtual void drawPolyline(const QString& layer) const = 0;

protected:
    explicit StoredProfileRecord(const QString& table) : m_table(table) {}

    QString m_lastError;

private:
    QString m_table;
};

// A stored profile through points of type Point (a ProfilePlace); the kind
// gives the statements of its header row.
template <class Point>
class StoredProfile : public StoredProfileRecord
{
public:
    QVector<Point> points;

    bool insert() override
    {
        m_lastError.clear();
        if (position_id == -1 || !hasPointsToStore())
            return false;
        return insertStoredProfile(insertStatement(), name, pointsTable(),
                                   [this](int id) { return profilePointValues(id, points); }, &profile_id, &m_lastError);
    }

    bool update() override
    {
        m_lastError.clear();
        if (!hasPointsToStore())
            return false;
        return updateStoredProfile(updateStatement(), name, pointsTable(), profilePointValues(profile_id, points),
                                   profile_id, &m_lastError);
    }

    QStringList elementNames() const override
    {
        QStringList names;
        for (const Point& p : points)
            names << p.name;
        return names;
    }

    void drawPolyline(const QString& layer) const override
    {
        QVector<QPointF> vertices;
        vertices.reserve(points.size());
        for (const Point& p : points)
            vertices << QPointF(p.x, p.y);
        drawProfileLine(layer, vertices, m_lineColour);
    }

protected:
    // The kind's table and the colour of its line in the drawing.
    StoredProfile(const QString& table, int lineColour)
        : StoredProfileRecord(table), m_pointsTable(table + QStringLiteral("_points")), m_lineColour(lineColour)
    {
    }

    // The header row's statements, the name as $1; the insert returns profile_id.
    virtual QString insertStatement() const = 0;
    virtual QString updateStatement() const = 0;

private:
    bool hasPointsToStore()
    {
        if (!points.isEmpty())
            return true;
        m_lastError = QStringLiteral("В профиле нет ни одного элемента");
        return false;
    }
    const QString& pointsTable() const { return m_pointsTable; }

    QString m_pointsTable;
    int m_lineColour;
};
