#pragma once

#include "core/Sql.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>
#include <libpq-fe.h>

// Writes the rows of one press of an import's "Импорт" in one transaction, each
// row under its own savepoint so that a failing row is undone alone and the
// others still land. Without commit() everything is rolled back.
class MeasureImportWriter
{
public:
    explicit MeasureImportWriter(PGconn* conn);
    // The same for measurements of one kind (its table) in the given cycles:
    // the transaction first takes a lock for each of them, so that imports
    // into the same kind and cycle run one after the other and the later one
    // finds the rows the earlier one wrote.
    MeasureImportWriter(PGconn* conn, const QString& measTable, const QVector<int>& cycleIds);
    ~MeasureImportWriter();
    MeasureImportWriter(const MeasureImportWriter&) = delete;
    MeasureImportWriter& operator=(const MeasureImportWriter&) = delete;

    // Runs one row's statement; false with the server's message when it failed
    // (the row is then undone and the transaction goes on).
    bool writeRow(const QString& statement, QString* error = nullptr);
    // The same for a statement whose rows the caller reads (a batch of rows
    // with RETURNING): on success the result is in `result`.
    bool writeRows(const QString& statement, sql::Result* result, QString* error = nullptr);
    // Several rows' statements in one round trip, each under its own
    // savepoint: a refused row is undone alone and the rows after it are sent
    // again. ok[i] tells whether statement i was written; results[i] holds its
    // result and errors[i] the server's message when it was refused.
    void writeBatch(const QStringList& statements, std::vector<sql::Result>* results, QVector<bool>* ok,
                    QStringList* errors);
    // Commits the rows written; false with the server's message when it cannot.
    bool commit(QString* error = nullptr);

private:
    PGconn* m_conn;
    bool m_open = false;
};
