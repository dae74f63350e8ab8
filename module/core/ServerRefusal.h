#pragma once

#include "core/RowsRead.h"
#include "core/Sql.h"

#include <QString>
#include <libpq-fe.h>

// The refusal of `refused`, run on `conn`. A reference to a row that is gone
// is named by what the row was (an element, a device, a cycle…): the
// constraint is looked up on `conn` when it can still answer (outside a
// failed transaction); otherwise the words stay general.
ServerRefusal serverRefusal(PGconn* conn, const sql::Result& refused);

// Whether a refusal with this SQLSTATE is a failure of the server itself
// (classes 08, 53, 57, 58, XX and a read-only transaction, 25006); an empty
// state is a statement that never reached the server.
bool serverItselfFailed(const QString& sqlState);

// The one line a piece of work of many rows prints when the server itself
// failed midway and its transaction was undone: "<stopped>: <reason>. Не
// записана ни одна из N строк …", `stopped` saying what ("Импорт элементов прерван").
QString stoppedNothingWrittenText(const QString& stopped, const QString& reason, int rows);

// The user may not write into the project of the connection's database:
// "нет прав на запись в проект (база данных …): …".
QString noWriteRightText(PGconn* conn);

// A statement the server refused, in the system's words (serverRefusal): for
// want of the right to write, noWriteRightText.
QString writeRefusalText(PGconn* conn, const sql::Result& refused);
