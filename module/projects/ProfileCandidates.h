#pragma once

#include "core/Sql.h"
#include "projects/ProfileLine.h"

#include <QString>
#include <QVector>
#include <functional>
#include <set>

class QDoubleSpinBox;
class QObject;
class QRadioButton;

// What the forms that collect profile marks along a picked line share.

// Reads a candidate row (name, element_id, x, y, z, h first) into the point;
// false, with z and h left unread, when the point lies outside the corridor.
template <class Point>
bool readProfileCandidate(const sql::Result& r, int row, const ProfileLine& line, double corridor, Point* p)
{
    p->name = r.text(row, 0);
    p->element_id = r.toInt(row, 1, -1);
    p->x = r.toDouble(row, 2);
    p->y = r.toDouble(row, 3);
    if (!line.project(p->x, p->y, corridor, p->param, p->dist))
        return false;
    p->z = r.toDouble(row, 4);
    p->h = r.toDouble(row, 5);
    return true;
}

// The candidate rows of `r` that lie in the corridor, each filled further by
// fill(point, row) and `sorted` after it is appended; when the line runs back
// to its start, its first point again at the end, its param after the last.
template <class Point, class Fill, class Sort>
void collectProfileCandidates(const sql::Result& r, const ProfileLine& line, double corridor, QVector<Point>& points,
                              Fill fill, Sort sorted)
{
    for (int i = 0; i < r.rows(); ++i) {
        Point p;
        if (!readProfileCandidate(r, i, line, corridor, &p))
            continue;
        fill(p, i);
        points.append(p);
        sorted(points);
    }
    if (!points.isEmpty() && line.runsBackToStart()) {
        Point back = points.first();
        back.param = points.last().param + 1;
        points.append(back);
    }
}

// Why a profile along the line is not drawn: the line took onLine marks (closer than the corridor,
// in metres), measured of them with settlements, and a profile runs between marks measured at two
// places at least.
QString profileMarksShortageText(int onLine, int measured, double corridor);

// Empty when the marks with a value stand at two places of the line at least, else the text that
// tells the user why no profile can be drawn. The closing copy of a closed line's first mark
// counts once.
template <class Point>
QString profileMarksShortage(const QVector<Point>& points, double corridor)
{
    std::set<int> marks, measured;
    std::set<double> places;
    for (const Point& p : points) {
        if (!marks.insert(p.element_id).second)
            continue;
        if (p.hasValue) {
            measured.insert(p.element_id);
            places.insert(p.dist);
        }
    }
    return places.size() >= 2 ? QString() : profileMarksShortageText(int(marks.size()), int(measured.size()), corridor);
}

// The statement with its next four placeholders taken by the box (x from, x to,
// y from, y to; two decimals), limited to the position unless the whole
// database is searched.
QString candidatesInBox(const QString& statement, const ProfileLine::Box& box, bool wholeDatabase, int positionId);

// The corridor and scope choices, by their object names.
struct CorridorChoiceWidgets
{
    QRadioButton* MatchPreciss;
    QRadioButton* MatcTolerance;
    QDoubleSpinBox* Tolerance;
    QRadioButton* SelectByPosition;
    QRadioButton* SelectByDataBase;
};

// "Точно" sets the exact corridor (the tolerance disabled), "Коридор, м" and
// the tolerance set the typed one, the scope buttons choose the position or
// the whole database; each change then calls `changed`.
void connectCorridorChoice(QObject* owner, const CorridorChoiceWidgets& w, double exactCorridor, double* corridor,
                           bool* wholeDatabase, const std::function<void()>& changed);
