#pragma once

#include "core/Sql.h"
#include "maps/deformation/ProfileLine.h"

#include <functional>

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
