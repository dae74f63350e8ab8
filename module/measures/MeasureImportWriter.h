#pragma once

#include "core/ServerRefusal.h"
#include "core/Sql.h"

#include <QString>
#include <QList>
#include <QStringList>
#include <QVector>
#include <functional>
#include <vector>
#include <libpq-fe.h>

// Writes the rows of one press of an import's "Импорт" in one transaction, each
// row under its own savepoint so that a failing row is undone alone and the
// others still land. Without commit() everything is rolled back.
class MeasureImportWriter
{
public:
    explicit MeasureImportWriter(PGconn* conn);
    // The same for measurements in the given cycles:
    // the transaction first locks the cycles' rows, so that imports into the
    // same cycle run one after the other and the later one finds the rows the
    // earlier one wrote; only writers can take those locks.
    // When another user's import holds one of them, tellWaiting is told
    // whose it is before this one waits, as long as that import lasts. A
    // session that keeps a cycle's row without importing, or a table of cycles
    // another session locked whole, is waited for within the command's bound
    // (core/LockWaitBound.h), then named in refusal(); so is a refusal of the
    // cycles' rows for another reason (no right to change them, a wait the
    // server ended), with nothing written.
    MeasureImportWriter(PGconn* conn, const QVector<int>& cycleIds,
                        const std::function<void(const QString&)>& tellWaiting = {});
    // The first key of the advisory marks (shared, for the transaction) by
    // which an import tells the cycles it writes into; the second is the
    // cycle's id. "VELK".
    static constexpr int kImportMark = 0x56454C4B;
    ~MeasureImportWriter();
    MeasureImportWriter(const MeasureImportWriter&) = delete;
    MeasureImportWriter& operator=(const MeasureImportWriter&) = delete;

    // Takes the tables the rows go into for writing, each within the
    // command's bound: a table another session locked against writers
    // (LOCK TABLE, a maintenance statement) is named to tellWaiting before the
    // wait, and in refusal() when the bound ran out, instead of stalling every
    // row. False when one could not be had.
    bool takeTables(const QStringList& tables);
    // A table whose rows the import's statements hold besides those it
    // writes into (the elements its rows refer to): who keeps them beyond the
    // bound is named too.
    void alsoWaitsFor(const QString& table)
    {
        if (!m_tables.contains(table))
            m_tables << table;
    }
    // Why nothing may be written (a table or the cycles held by another
    // session, named; the server's refusal); empty when the rows may go.
    QString refusal() const { return m_refusal; }

    // Every refusal below is given in the system's words (serverRefusal). A
    // failure of the server itself (no room, read-only, stopped, the
    // connection lost), and a row another user keeps beyond the command's
    // bound (every later row would wait as well; who keeps them named), is
    // kept in stopped(): nothing more is sent after it.

    // Runs one row's statement; false with the reason when it failed
    // (the row is then undone and the transaction goes on).
    bool writeRow(const QString& statement, QString* error = nullptr);
    // The same for a statement whose rows the caller reads (a batch of rows
    // with RETURNING): on success the result is in `result`.
    bool writeRows(const QString& statement, sql::Result* result, QString* error = nullptr);
    // Several rows' statements in one round trip, each under its own
    // savepoint: a refused row is undone alone and the rows after it are sent
    // again. ok[i] tells whether statement i was written; results[i] holds its
    // result and errors[i] the reason when it was refused. Once the server
    // itself fails no statement after it is sent: their errors stay empty.
    void writeBatch(const QStringList& statements, std::vector<sql::Result>* results, QVector<bool>* ok,
                    QStringList* errors);
    // Commits the rows written; false with the server's message when it cannot.
    bool commit(QString* error = nullptr);

    // Batches of rows: a statement prepared once (its parameters typed in its
    // text) and run for each batch with the batch's values, under the batch's
    // own savepoint. A batch is sent without waiting for the server, which
    // works on it while the caller makes the next one; receive() takes the
    // results in the order the batches were sent.
    bool prepare(const QByteArray& name, const QString& statement, QString* error = nullptr);
    void send(const QByteArray& name, const QVector<QByteArray>& params);
    // The result of the oldest batch sent; false with the server's message
    // when it was refused. While batches are sent and not received the
    // connection serves them alone. A refused batch is undone, and so are the batches
    // sent after it: inside the transaction they cannot run, and `notRun`
    // tells how many there were (the caller sends them again). Without a
    // transaction of its own each batch stands alone and `notRun` is 0.
    bool receive(sql::Result* result, QString* error, int* notRun);
    // A batch of new rows by COPY (`statement` the COPY … FROM STDIN, `rows`
    // its data) under the batch's own savepoint. It does not go with batches
    // sent by send(): the caller takes their results first, and takes its
    // result by receive() before anything else goes to the server. The server
    // works on the rows while the caller goes on.
    void sendCopy(const QByteArray& statement, const QByteArray& rows);
    // Batches sent whose result has not been taken.
    int sent() const { return m_sent + (m_copying ? 1 : 0); }
    // Whether the rows are written in a transaction of their own.
    bool inTransaction() const { return m_open; }
    // The server itself failed: why, in words; empty while it works.
    QString stopped() const { return m_stopped; }

private:
    // Whether every session holding one of the cycles' rows is an import
    // into them (marks them as imported into).
    bool heldByImports(const QVector<int>& cycles);
    // The reason of a refused statement, noted in stopped() when the server itself failed.
    QString reasonOf(const sql::Result& refused);
    // Who keeps rows of the import's tables (or the tables whole) beyond the
    // bound, in words; empty when nobody is found or the connection cannot
    // ask now (in a pipeline, in a failed transaction).
    QString heldRowsText();
    // Names them in stopped() (and `error`, when it said the same) once the
    // connection can ask, when they could not be named at the refusal.
    void nameHoldersNow(QString* error);
    // Takes one batch's results up to its end; false when they cannot be had.
    bool receiveBatch(sql::Result* result, QString* error);
    // Back to one statement at a time, every result taken.
    void leavePipeline();
    // Takes the result of the COPY sent; false with the server's message when it was refused.
    bool receiveCopy(QString* error);
    // Nothing sent left unanswered and the savepoint of the last COPY released.
    void settle();

    PGconn* m_conn;
    std::function<void(const QString&)> m_tellWaiting;
    bool m_open = false;
    QString m_refusal;
    QString m_stopped;
    bool m_pipeline = false;
    int m_sent = 0;
    bool m_copying = false;       // a COPY sent, its result not taken
    QString m_copyFailure;        // why it could not be sent
    bool m_copyReleasing = false; // its rows written, the savepoint not released yet
    QList<QByteArray> m_prepared;
    QStringList m_tables;         // the tables the rows go into
    bool m_nameHolders = false;   // a wait beyond the bound not yet named
};
