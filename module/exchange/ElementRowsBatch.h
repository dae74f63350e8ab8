#pragma once

#include "core/Sql.h"
#include "elements/ElementRecord.h"

#include <QString>
#include <QVector>
#include <libpq-fe.h>

// One element an import writes: a new one (its element row and props row) or
// the update of a stored one (its row as the record read it, and its props).
struct ElementWrite {
    // Takes the record: a record made anew would read the state colours.
    explicit ElementWrite(ElementRecord written) : record(std::move(written)) {}

    ElementRecord record;
    int elementId = -1;  // the stored element; for a new one, its id once written
    // A new element's values beside the record's.
    int positionId = -1;
    double height = 0;
    double e = 0;
    int catalogId = -1;
    // Written by its own statements: a write the server is known to refuse
    // alone (a name another element of the position holds) must not land
    // because a later row of the same statement frees that name.
    bool alone = false;
    bool written = false;
    QString error;  // the server's message when not written
};

// Writes the elements of one kind many to a statement inside the caller's
// transaction: the new ones by one INSERT of their element rows and props
// rows, the updates by one UPDATE of both, each only while the stored row is
// as the record read it. A statement the server refuses is undone and its
// rows are written again one by one, each under its own savepoint, so that
// exactly the rows the server refuses are left out (neither of their rows is
// written), each with the server's message, as when every row is written
// alone. The writes of one call touch distinct elements and names.
class ElementRowsBatch
{
public:
    ElementRowsBatch(PGconn* conn, int kind);
    ~ElementRowsBatch();
    ElementRowsBatch(const ElementRowsBatch&) = delete;
    ElementRowsBatch& operator=(const ElementRowsBatch&) = delete;

    // send() hands the writes to the server and returns while it works on
    // them; finish() waits for its answer and does the rest. Until finish()
    // the connection is the server's: the writes and the connection are left
    // alone. send() makes its statement, then finishes the writes before.
    void send(const QVector<ElementWrite*>& writes);
    void finish();
    bool busy() const { return m_flying != Nothing; }
    // Statements sent by the writes so far.
    long long statements() const { return m_statements; }
    // Why the server itself failed (no room, read-only, stopped), or who
    // keeps the element tables beyond the command's bound, in words: the
    // writes of the refused statement and every later one are then left
    // unwritten with that reason, none tried alone. Empty while it works.
    QString stopped() const { return m_stopped; }

private:
    struct Statement {
        QString text;
        QVector<QVariant> params;
        bool withoutNestedLoops = false;  // planned without them, see kPlannerApart
        // Sent as the batch's statement prepared once (its plan kept for every
        // later batch) rather than parsed and planned anew each time.
        bool prepared = false;
    };
    enum Flying { Nothing, FlyingInserts, FlyingUpdates };

    Statement insertStatement(const QVector<ElementWrite*>& writes) const;
    Statement updateStatement(const QVector<ElementWrite*>& writes) const;
    void applyInserts(const QVector<ElementWrite*>& writes, const sql::Result& result);
    // An update whose row is not as the record read it is written alone.
    void applyUpdates(const QVector<ElementWrite*>& writes, const sql::Result& result);
    void start(const Statement& statement, bool inserts);
    // The result of the statement sent, its savepoint released or rolled back.
    bool takeResult();
    void writeAlone(ElementWrite& w);
    // A write waited beyond the bound: stopped() names who keeps the tables
    // (`said` when nobody is found).
    void stopIfHeldTooLong(const QString& said);
    // Runs one statement under a savepoint: undone when refused.
    bool underSavepoint(const Statement& statement, sql::Result* result);

    PGconn* m_conn;
    QString m_stopped;
    bool m_heldTooLong = false;
    int m_kind;
    bool m_tsg;
    QString m_table;
    QString m_props;
    long long m_statements = 0;
    QVector<ElementWrite*> m_inserts, m_updates;
    Flying m_flying = Nothing;
    bool m_synchronous = false;
    bool m_sentOk = false;
    bool m_plannerChanged = false;  // the statement in flight set the planner apart
    QByteArray m_preparedNames[2];  // of the insert and the update, once prepared on the connection
    sql::Result m_result;
};
