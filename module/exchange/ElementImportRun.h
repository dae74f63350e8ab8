#pragma once

#include "elements/ElementRecord.h"
#include "exchange/ElementImportLines.h"
#include "exchange/PositionNames.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <libpq-fe.h>


// How a row matches the elements of its position.
enum MatchState { NoMatch = 0, SameName = 1, SamePlace = 2, SameNameAndPlace = 3 };

// The elements of one position as the run knows them: read once, then kept in
// step with what the run inserts and updates.
struct StoredElement {
    int id;
    QString name;
    double x, y, z;
};

// The first element, in the order given, that has the row's name or lies at
// its place (3D distance below 0.0001).
MatchState matchElement(const QVector<StoredElement>& elements, const ImportRow& row, int* elementId);

// Sets "Угол1" of a record that has it and returns how much it changed (0
// for a record without it: its rotation cannot change then).
double setMarkerAngle(ElementRecord& record, double angle);

// Turns the label offsets of an updated element by the change of "Угол1":
// "Положение2" by −change, "Заглубление" by burialSign × change.
void turnLabelOffsets(ElementRecord& record, double change, int burialSign);

// The element import run: rows of one element type written into their
// positions, each matching element updated after a question.
class ElementImportRun
{
public:
    enum Answer { Yes, YesToAll, No, NoToAll, NoAnswer };
    // The question of a match state (1 to 3) with its text.
    using Ask = std::function<Answer(MatchState state, const QString& text)>;

    struct Settings {
        QString typeId;        // kind code of the chosen type
        QString elementTable;  // its element table
        bool tsgMode = false;
        int runCatalogId = 0;  // the catalogue chosen at the time of the run (updates)
        int subobjectId = -1;  // where new positions go
    };

    ElementImportRun(PGconn* conn, Settings settings, Ask ask);

    // Writes the valid rows in one transaction; prints each element. False
    // when the transaction could not be committed (nothing stays then).
    bool run(QVector<ImportRow>& rows);

private:
    bool resolvePosition(ImportRow& row);
    QVector<StoredElement>& elementsOf(int positionId);
    // Loads the stored element into record (a copy of the prototype: a new
    // record would read the state colours); the records of a position are
    // read together on the first update there.
    bool loadRecord(int positionId, int elementId, ElementRecord* record);
    void updateElement(const ImportRow& row, int elementId);
    void insertElement(const ImportRow& row);

    PGconn* m_conn;
    Settings m_settings;
    // A record of the chosen kind with its defaults, copied for every element
    // (a new record reads the state colours).
    ElementRecord m_prototype;
    Ask m_ask;
    QHash<int, QVector<StoredElement>> m_elements;
    QSet<int> m_recordsRead;
    QHash<int, ElementRecord> m_records;
    PositionNames m_positions;
    QHash<QString, QString> m_failedPositions;
};
