#pragma once

#include "projects/ItemData.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <libpq-fe.h>

// The database side of editing the project tree. Levels: 0 project,
// 1 object, 2 subobject, 3 position. Names and ids go in as parameters.

// Writes a row's name. False with the server's message when the statement
// was refused (or the level is unknown).
bool renameTreeRow(PGconn* conn, int level, int id, const QString& name, QString* error = nullptr);

// The row a child insert created.
struct NewTreeChild
{
    QString text;
    ItemData data;
};

// Inserts "Новый объект", "Новый подобъект" or "Новая позиция" under a
// project, object or subobject; the schema numbers it. False for a position
// parent (no children) and for a refused insert.
bool insertTreeChild(PGconn* conn, const ItemData& parent, NewTreeChild* child);

// Deletes an object, subobject or position; the schema decides what goes
// with it or refuses. Projects are never deleted here (false).
bool deleteTreeRow(PGconn* conn, int level, int id, QString* error = nullptr);

// Whether the position holds elements of the six measured kinds; false when
// the count could not be read.
bool positionHasElements(PGconn* conn, int positionId);

// What deleting a position takes with it: its elements (the first names and
// the count), their measurements and inspection sheets.
struct PositionContents
{
    bool read = false;
    int elements = 0;
    QStringList firstNames;  // at most ten, in the order of the kinds
    int measurements = 0;
    int inspections = 0;
};
PositionContents positionContents(PGconn* conn, int positionId);

// "ДМ.1, ДМ.2 … и еще 5 (всего 7); измерений 12, листов обследования 3".
QString positionContentsText(const PositionContents& contents);

// One possible parent of a moved row: its name and ItemData.
struct TreeParentChoice
{
    QString name;
    ItemData data;
};

// Every row a row of the level could be moved under, in the database's
// order, across projects; empty for a project.
QVector<TreeParentChoice> possibleTreeParents(PGconn* conn, int level);

// Puts the row under another parent; its appearence stays.
bool moveTreeRow(PGconn* conn, int level, int id, int parentId, QString* error = nullptr);

// Exchanges the stored order of two siblings, both updates or none.
bool swapTreeOrder(PGconn* conn, int level, const ItemData& first, const ItemData& second,
                   QString* error = nullptr);
