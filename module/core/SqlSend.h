#pragma once

#include "core/Sql.h"

#include <vector>

namespace sql {

// Statements sent without waiting for their answer, through the same gate
// as exec (counted, under the command's bound for waits, core/LockWaitBound.h):
// a piece of work that keeps the server busy while it goes on (batches of
// rows, a pipeline) sends with these and takes the answers with nextResult.
// Sends `statements` (one, or several separated by semicolons, without
// parameters) as one query; false when it could not be sent.
bool send(PGconn* conn, const QString& statements);
// Sends one statement with parameters as execParams takes them, or the
// statement prepared under `name`; in a pipeline too.
bool sendParams(PGconn* conn, const QString& statement, const QVector<QVariant>& params);
bool sendPrepared(PGconn* conn, const QByteArray& name, const QVector<QVariant>& params);
// The next result of what was sent: an empty Result (get() null) at the end
// of each statement's results, as libpq's PQgetResult. The time it waited
// counts into the command's bound.
Result nextResult(PGconn* conn);
// Every result of `statements` (several separated by semicolons, as send
// takes them), in order: the server stops at the first refused one.
std::vector<Result> execAll(PGconn* conn, const QString& statements);
// Prepares `statement` (its parameters typed in its text) under `name`.
Result prepare(PGconn* conn, const QByteArray& name, const QString& statement);
// The rows of a COPY ... FROM STDIN sent with `send` (once nextResult has
// answered PGRES_COPY_IN), in slices of a megabyte, and its end: with
// `failure`, the server ends the COPY as failed for that reason. Its answers
// are then taken with nextResult, whose wait counts into the bound. False
// when they could not be sent.
bool sendCopyRows(PGconn* conn, const QByteArray& rows);
bool endCopy(PGconn* conn, const char* failure = nullptr);
// libpq's pipeline mode: what is sent in it waits for others at most what
// is left of the command's bound when the pipeline is entered. enterPipeline
// is false when the connection cannot enter one; pipelineSync ends a batch.
bool enterPipeline(PGconn* conn);
bool pipelineSync(PGconn* conn);
bool exitPipeline(PGconn* conn);

} // namespace sql
