#pragma once

#include "core/RowsRead.h"

#include "elements/ElementRecord.h"
#include "exchange/ElementImportLines.h"
#include "exchange/ElementMatchIndex.h"
#include "exchange/ElementRowsBatch.h"
#include "exchange/PositionNames.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <vector>


// Sets "Угол1" of a record that has it and returns how much it changed (0
// for a record without it: its rotation cannot change then).
double setMarkerAngle(ElementRecord& record, double angle);

// Turns the label offsets of an updated element by the change of "Угол1":
// "Положение2" by −change, "Заглубление" by burialSign × change.
void turnLabelOffsets(ElementRecord& record, double change, int burialSign);

// The element import run: rows of one element type written into their
// positions, each matching element updated after a question. Rows are decided
// one by one in file order, as if each were written before the next is
// looked at, and written many to a statement (see ElementRowsBatch): a row
// whose match could depend on a write not yet made (its name or place is one
// a waiting write gives or takes) and every question wait until the writes
// before them are made, and the lines of the rows are printed once their rows
// are written, so that the questions, the lines and the rows stored are those
// of a run that writes each row before the next.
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

    ElementImportRun(PGconn* conn, Settings settings, Ask ask, int batchSize = 1000);

    // Writes the valid rows in one transaction; prints each element. False
    // when the transaction could not be committed (nothing stays then).
    bool run(const QVector<ImportRow>& rows);

private:
    // A row's line and, when it writes, its write and what the run knew of
    // the element before it.
    struct Job {
        QString line;
        std::unique_ptr<ElementWrite> write;
        bool inserts = false;
        StoredElement before{-1, QString(), 0, 0, 0};
        int at = -1;  // a new element's place in its position's index
    };

    bool resolvePosition(ImportRow& row);
    // Reads the position's elements into their index, once; the refusal when
    // they cannot be read (no index is then made: none is taken for empty).
    RowsRead<ReadDone> readElementsOf(int positionId);
    // The index of a position read by readElementsOf.
    ElementMatchIndex& elementsOf(int positionId);
    // Loads the stored element into record (a copy of the prototype: a new
    // record would read the state colours); the records of a position are
    // read together on the first update there.
    bool loadRecord(int positionId, int elementId, ElementRecord* record);
    void updateElement(const ImportRow& row, int elementId, const QString& line);
    void insertElement(const ImportRow& row, const QString& line);
    void say(const QString& line);
    // Whether a write not yet made gives or takes the row's name or place in its position.
    bool touchesWaitingWrite(const ImportRow& row) const;
    void noteWaiting(int positionId, const QString& name, double x, double y, double z);
    // Sends the writes decided so far (the server works on them while the
    // next rows are decided) once those sent before are made; with `wait`
    // every write is made and every line printed on return.
    void flush(bool wait = true);
    // Takes the server's answer to the writes sent and prints their lines:
    // before anything else is said to the server.
    void finishSent();
    // Prints the lines of writes the server has answered and keeps what
    // they wrote (the new ids) or did not write in the run's view.
    void settle(const std::vector<Job>& sent);

    PGconn* m_conn;
    Settings m_settings;
    // A record of the chosen kind with its defaults, copied for every element
    // (a new record reads the state colours).
    ElementRecord m_prototype;
    Ask m_ask;
    QHash<int, ElementMatchIndex> m_elements;
    QSet<int> m_recordsRead;
    QHash<int, ElementRecord> m_records;
    PositionNames m_positions;
    QHash<QString, QString> m_failedPositions;
    ElementRowsBatch m_batch;
    int m_batchSize;
    // Elements the run sent to be written: written, and refused by the server.
    int m_written = 0;
    int m_refused = 0;
    // The names and places that writes not yet made give or take, each as
    // one number (see keyOfName and placeCell): two sharing a number by chance
    // only send the writes before a row sooner.
    struct Waiting {
        QSet<quint64> keys;
        int writes = 0;
        bool touches(const ImportRow& row) const;
    };
    std::vector<Job> m_jobs;  // in row order, not yet sent
    Waiting m_waiting;
    std::vector<Job> m_sent;  // sent, the server's answer not yet taken
    Waiting m_waitingSent;
    QHash<QString, int> m_positionIds;
};
