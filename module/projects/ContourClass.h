#pragma once

#include "core/RowsRead.h"

#include <QMetaType>
#include <QString>
#include <QVector>

class NcDbPolyline;

// One vertex of a contour outline.
struct ContourPoint
{
    int point_id = -1;
    double x = 0;
    double y = 0;
    double param = 0;
    double dist = 0;
    bool stored = false;
};

// A named closed outline stored for a position: a row of contours (with its
// line string in the project's spatial reference 9999) and its vertex rows
// in contours_points.
class ContourClass
{
public:
    QString name;
    int contour_id = -1;
    int position_id = -1;
    bool loaded = false;
    bool hasGeometry = false;
    QVector<ContourPoint> points;  // ascending param

    // Reads the contour whose contour_id is set: true when it has at least
    // one point (loaded), false when there is no such row or it has none.
    // Refused, why, naming who holds the table, and nothing changed: never
    // a contour without its outline.
    [[nodiscard]] RowsRead<bool> read();
    // A new row and its vertex rows, in one transaction; contour_id takes the new id.
    bool insert();
    // Rewrites the row and its vertex rows, in one transaction.
    bool update();
    // Deletes the row (its vertex rows go with it).
    bool remove();
    // The stored row with this contour_id belongs to position_id.
    [[nodiscard]] RowsRead<bool> readExistsForPosition() const;
    // readExistsForPosition, then update or insert; false when the look was refused.
    bool save();
    // The name of a stored contour of position_id whose outline is this one's
    // (the same line, either way round); empty when there is none.
    [[nodiscard]] RowsRead<QString> readSameStoredContour() const;

    // A new closed polyline through the vertices on the drawing's current layer,
    // owned by the caller; null unless the contour was loaded with its points.
    NcDbPolyline* createPolyline() const;

    // The well-known text of the outline: LINESTRING(x y,...), three decimals,
    // the first vertex repeated at the end unless the ring is already closed.
    QString geometryText() const;
};

Q_DECLARE_METATYPE(ContourClass*)
