/*
 * Turns a failed libpq result into one Russian line for the user and a flag that says whether the
 * server itself failed. serverRefusal makes the choice in a fixed order: a lost connection first,
 * then a result without an SQLSTATE, then a chain over the SQLSTATE. The short text functions at
 * the end hand on its words or supply fixed sentences. Finding the words can send a query of its
 * own on the same connection, so the transaction state of that connection decides how precise they
 * are.
 */
#include "core/ServerRefusal.h"

#include "core/ImportLostConnection.h"
#include "core/LockHolders.h"

namespace {

// Gives one diagnostic field of the error, and an empty string both for a result that holds
// nothing and for a field the server left out, so callers test only isEmpty(). The bytes go
// through serverText, which falls back to Windows-1251 when they are not valid UTF-8.
QString field(const sql::Result& refused, int code)
{
    const char* value = refused.get() ? PQresultErrorField(refused.get(), code) : nullptr;
    return value ? sql::serverText(QByteArray(value)).trimmed() : QString();
}

// What a row that references another one lost: the referenced table and
// column of the constraint, read from the catalogue (language-neutral,
// unlike the server's detail line).
QString referencedTable(PGconn* conn, const sql::Result& refused)
{
    const QString constraint = field(refused, PG_DIAG_CONSTRAINT_NAME);
    const QString schema = field(refused, PG_DIAG_SCHEMA_NAME);
    const QString table = field(refused, PG_DIAG_TABLE_NAME);
    // The lookup is keyed by constraint and table; without either there is nothing to search by,
    // and the empty name leads goneText to its general sentence.
    if (!conn || constraint.isEmpty() || table.isEmpty())
        return QString();
    // In a failed transaction the server rejects every query until a rollback, so asking would
    // only produce a second error. A foreign key refusal inside an open transaction block
    // therefore gets the general words, while one outside a block gets the table's name.
    const PGTransactionStatusType state = PQtransactionStatus(conn);
    if (state != PQTRANS_IDLE && state != PQTRANS_INTRANS)
        return QString();
    // Constraint names are not unique in a PostgreSQL database, hence the table and schema beside
    // them. A schema the server did not report is sent as empty text, not NULL, so the $3 test
    // lets every schema through.
    const sql::Result found = sql::execParams(
        conn,
        QStringLiteral("SELECT c.confrelid::pg_catalog.regclass::text FROM pg_catalog.pg_constraint c"
                       " JOIN pg_catalog.pg_class t ON t.oid = c.conrelid"
                       " JOIN pg_catalog.pg_namespace n ON n.oid = t.relnamespace"
                       " WHERE c.conname = $1 AND t.relname = $2 AND ($3 = '' OR n.nspname = $3) AND c.contype = 'f'"),
        {constraint, table, schema});
    QString name = found.rows() > 0 ? found.text(0, 0) : QString();
    // regclass prints quotes and a schema prefix where the name needs them: other."Devices"
    // becomes other.Devices, the last dot is at 5, and mid(6) leaves Devices. Without a dot
    // lastIndexOf gives -1, so mid(0) keeps the whole name.
    name.remove(QLatin1Char('"'));
    return name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
}

// Gives the start of a sentence only: serverRefusal appends the words about the time of writing. A
// table not listed here is shown by its raw name.
QString goneText(const QString& table)
{
    // The suffix test needs the underscore, so the plain table name has to be compared separately.
    if (table.endsWith(QLatin1String("_elements")) || table == QLatin1String("elements"))
        return QStringLiteral("элемент удален другим пользователем");
    if (table == QLatin1String("devices"))
        return QStringLiteral("прибор удален другим пользователем");
    if (table == QLatin1String("cycles"))
        return QStringLiteral("цикл удален другим пользователем");
    if (table == QLatin1String("performers"))
        return QStringLiteral("исполнитель удален другим пользователем");
    if (table == QLatin1String("geology_ege_catalog"))
        return QStringLiteral("ИГЭ удален из справочника другим пользователем");
    if (table == QLatin1String("positions"))
        return QStringLiteral("позиция удалена другим пользователем");
    if (!table.isEmpty())
        return QStringLiteral("запись (таблица %1), на которую ссылается строка, удалена другим пользователем").arg(table);
    return QStringLiteral("запись, на которую ссылается строка, удалена другим пользователем");
}

QString columnNamed(const sql::Result& refused)
{
    // The leading space and brackets belong to the result, so it can be appended as it is, whether
    // or not the server named a column.
    const QString column = field(refused, PG_DIAG_COLUMN_NAME);
    return column.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(column);
}

} // namespace

bool serverItselfFailed(const QString& sqlState)
{
    if (sqlState.isEmpty())
        return true;
    // The first two characters of an SQLSTATE are its class. 25006 is compared whole because its
    // class also holds errors of the client's transaction, such as 25P02, a statement sent after
    // an earlier failure.
    const QStringRef cls = sqlState.leftRef(2);
    return cls == QLatin1String("08") || cls == QLatin1String("53") || cls == QLatin1String("57")
           || cls == QLatin1String("58") || cls == QLatin1String("XX") || sqlState == QLatin1String("25006");
}

ServerRefusal serverRefusal(PGconn* conn, const sql::Result& refused)
{
    // A statement cancelled because its wait passed the bound reads as 55P03 here, though the
    // server sent 57014. It thus gets the words about locks and does not count as a failure of the
    // server.
    const QString state = refused.sqlState();
    const QString cls = state.left(2);
    ServerRefusal out;
    // A first answer from the code alone; the lost connection and the rolled back COMMIT below
    // overrule it.
    out.serverFailed = serverItselfFailed(state);
    // The server ended the session, or a statement without a connection.
    if (cls == QLatin1String("08") || (conn && PQstatus(conn) != CONNECTION_OK) || (!conn && state.isEmpty())) {
        // Needed because a broken connection can come with a code of another class, for which the
        // flag would still be false.
        out.serverFailed = true;
        out.words = QStringLiteral("соединение с сервером базы данных потеряно: ")
                    + lostConnectionReason(refused.get() ? QString::fromUtf8(PQresultErrorMessage(refused.get()))
                                                         : (conn ? QString::fromUtf8(PQerrorMessage(conn)) : QString()));
        return out;
    }
    // No refusal of the server's on a connection that still works: a COMMIT
    // the server turned into a rollback (a statement of the transaction was
    // refused before it), or a statement the client could not send.
    if (state.isEmpty()) {
        // The server answers COMMIT in a failed transaction with a successful ROLLBACK, so the
        // status is PGRES_COMMAND_OK and there is no SQLSTATE.
        if (refused.get() && PQresultStatus(refused.get()) == PGRES_COMMAND_OK) {
            // The empty state had set the flag to true, yet here the server is working and only
            // refused a statement.
            out.serverFailed = false;
            out.words = QStringLiteral("сервер базы данных отменил транзакцию: один из ее запросов был отклонен");
        } else {
            // With no result, conn cannot be null here: that case has already returned as a lost
            // connection. Only the first line of the message is kept, so the words stay on one
            // line.
            const QString why = QString::fromUtf8(refused.get() ? PQresultErrorMessage(refused.get()) : PQerrorMessage(conn))
                                    .trimmed()
                                    .section(QLatin1Char('\n'), 0, 0);
            out.words = why.isEmpty() ? QStringLiteral("запрос не отправлен на сервер базы данных")
                                      : QStringLiteral("запрос не отправлен на сервер базы данных: %1").arg(why);
        }
        return out;
    }
    // Exact codes must stand before the test of their class, or the class would take them: 53100
    // gets the words about the full disk, while 53400 falls through to the general ones of class
    // 53. The same holds for 57 and 22.
    if (state == QLatin1String("53100"))
        out.words = QStringLiteral("на сервере нет места (диск базы данных заполнен)");
    else if (state == QLatin1String("53200"))
        out.words = QStringLiteral("серверу базы данных не хватает памяти");
    else if (state == QLatin1String("53300"))
        out.words = QStringLiteral("на сервере базы данных нет свободных подключений");
    else if (cls == QLatin1String("53"))
        out.words = QStringLiteral("серверу базы данных не хватает ресурсов");
    else if (state == QLatin1String("25006"))
        out.words = QStringLiteral("сервер базы данных сейчас принимает только чтение (режим только для чтения)");
    else if (state == QLatin1String("57P01"))
        out.words = QStringLiteral("сервер базы данных остановлен администратором");
    else if (state == QLatin1String("57014"))
        out.words = QStringLiteral("выполнение прервано на сервере базы данных");
    else if (cls == QLatin1String("57"))
        out.words = QStringLiteral("сервер базы данных остановлен или перезапускается");
    else if (cls == QLatin1String("58"))
        out.words = QStringLiteral("ошибка ввода-вывода на сервере базы данных");
    else if (cls == QLatin1String("XX"))
        out.words = QStringLiteral("внутренняя ошибка сервера базы данных (сообщите администратору)");
    else if (state == QLatin1String("23503"))
        out.words = goneText(referencedTable(conn, refused)) + QStringLiteral(" во время записи");
    else if (state == QLatin1String("23505"))
        out.words = QStringLiteral("такая запись уже есть: ее записал другой пользователь");
    else if (state == QLatin1String("23502"))
        out.words = QStringLiteral("не заполнено обязательное поле") + columnNamed(refused);
    else if (state == QLatin1String("23514"))
        out.words = QStringLiteral("значение не проходит проверку базы данных")
                    + (field(refused, PG_DIAG_CONSTRAINT_NAME).isEmpty()
                           ? QString()
                           : QStringLiteral(" (%1)").arg(field(refused, PG_DIAG_CONSTRAINT_NAME)));
    else if (state == QLatin1String("22003"))
        out.words = QStringLiteral("число вне допустимого диапазона поля");
    else if (state == QLatin1String("22001"))
        out.words = QStringLiteral("текст длиннее допустимого для поля");
    else if (cls == QLatin1String("22"))
        out.words = QStringLiteral("значение не подходит для поля");
    else if (state == QLatin1String("42501"))
        out.words = conn ? noWriteRightText(conn)
                         : QStringLiteral("нет прав на запись в проект: права на запись дает администратор сервера "
                                          "или владелец проекта");
    else if (state == QLatin1String("40P01"))
        out.words = QStringLiteral("взаимная блокировка с изменениями другого пользователя: повторите действие");
    else if (state == QLatin1String("40001"))
        out.words = QStringLiteral("изменения другого пользователя сделаны одновременно с этими (ошибка сериализации): "
                                   "повторите действие");
    else if (state == QLatin1String("55P03")) {
        // A wait beyond the bound: what was waited for is named with who keeps it.
        const QString holders = lockWaitHoldersText(conn);
        // With no holders found, the wait is still reported, only without names.
        out.words = holders.isEmpty() ? QStringLiteral("запись занята другим пользователем дольше допустимого ожидания")
                                      : QStringLiteral("данные заняты дольше допустимого ожидания: %1").arg(holders);
    }
    else if (state == QLatin1String("42703") || state == QLatin1String("42P01") || state == QLatin1String("42883"))
        // A column, table or function this version uses and the database lacks: made by an earlier version.
        out.words = QStringLiteral("база данных проекта не обновлена до этой версии программы. Загрузите проект "
                                   "администратором сервера или владельцем проекта: база данных будет обновлена");
    else if (state == QLatin1String("P0001"))
        out.words = QStringLiteral("сервер базы данных отказал: %1").arg(field(refused, PG_DIAG_MESSAGE_PRIMARY));
    else
        out.words = QStringLiteral("сервер базы данных отказал (код %1): %2").arg(state, field(refused, PG_DIAG_MESSAGE_PRIMARY));
    return out;
}

// Checks nothing itself: call it only once the transaction is undone, since the text tells the
// user that the database has not changed. The line breaks at both ends are part of the text.
QString stoppedNothingWrittenText(const QString& stopped, const QString& reason, int rows)
{
    return QStringLiteral("\n%1: %2. Не записана ни одна из %3 строк: база данных не изменилась. Повторите, "
                          "когда сервер будет доступен.\n")
        .arg(stopped, reason)
        .arg(rows);
}

// PQdb reads the name stored in the connection and sends no query, so this also works inside a
// failed transaction.
QString noWriteRightText(PGconn* conn)
{
    return QStringLiteral("нет прав на запись в проект (база данных %1): права на запись дает администратор "
                          "сервера или владелец проекта")
        .arg(QString::fromUtf8(PQdb(conn)));
}

// The statement layer calls this for its own failures, and the catalogue lookup goes back through
// that layer. FailureWatch::note marks its watches as failed before asking for the words, so a
// lookup that fails does not replace the first message.
QString sql::refusalWords(const Result& result, PGconn* conn)
{
    return serverRefusal(conn, result).words;
}

// Drops the serverFailed flag; a caller that must tell a failed server from a refused row needs
// serverRefusal.
QString writeRefusalText(PGconn* conn, const sql::Result& refused)
{
    return serverRefusal(conn, refused).words;
}
