#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <libpq-fe.h>

#include <functional>
#include <optional>

// The one way the module talks SQL. Statements keep their fixed text; anything
// that comes from outside (a user, a file, the drawing, the database) goes in as
// a parameter, a literal escaped by libpq, or a quoted identifier.
namespace sql {

// Opens a connection with the five values passed apart, so a blank, a quote or
// "=" in one of them cannot turn into another key. The server is a numeric
// address or a host name, which is resolved to its first IPv4 address (libpq
// takes only numbers as hostaddr; the name stays the host that the password
// file is matched by). The session's search path is the project's schema,
// then the session's temporary one, whatever the database sets. Never null;
// the caller checks PQstatus and finishes it.
// "Velka user@computer": the application name of the module's sessions, by
// which another user's host tells whose session it waits for.
QString applicationName();

// How long a statement of the module's session waits for what another
// session holds (a row, a table locked by LOCK TABLE or a maintenance
// statement) before the server refuses it: the connection's bound for every
// statement, and the bound of the waits that name who holds what they wait for.
constexpr int kLockWaitMs = 30000;

// How long either end of a connection waits on a silent network (its
// keepalives unanswered, data sent and never acknowledged) before it gives the
// connection up as lost: the keepalives' two minutes.
constexpr int kSilenceBoundSeconds = 120;

// The connection's TLS settings, libpq's sslmode and sslrootcert. An empty
// field leaves libpq's own choice: PGSSLMODE and PGSSLROOTCERT where set,
// else "prefer" (TLS when the server offers it, its certificate unchecked).
struct ConnectionSecurity {
    QString mode;
    QString rootCertificate;
};
// The modes libpq knows, weakest first.
const QStringList& sslModes();
// What every connection the module opens, and every server tool it runs,
// takes: the open project's settings.
ConnectionSecurity connectionSecurity();
void setConnectionSecurity(const ConnectionSecurity& security);

PGconn* connect(const QString& hostaddr, const QString& port, const QString& database, const QString& user,
                const QString& password, int connectTimeoutSeconds = 10,
                int silenceBoundSeconds = kSilenceBoundSeconds);
// The same with TLS settings of its own rather than the open project's: the
// administration dialog's, which asks for them when no project is open.
PGconn* connect(const ConnectionSecurity& security, const QString& hostaddr, const QString& port,
                const QString& database, const QString& user, const QString& password,
                int connectTimeoutSeconds = 10, int silenceBoundSeconds = kSilenceBoundSeconds);

// 'text' with its quotes doubled as the server expects: safe to place in a statement.
QString literal(PGconn* conn, const QString& value);
// "name": a table, role or database name quoted as an identifier.
QString identifier(PGconn* conn, const QString& name);
// "{1,2,3}": the text of an integer[] or bigint[] parameter.
QString integerArray(const QVector<int>& values);
QString integerArray(const QVector<qint64>& values);
// {"a","b"}: the text of a text[] parameter, each value quoted.
QString textArray(const QStringList& values);

// The password of a role hashed with SCRAM-SHA-256 by libpq, ready to be
// placed as a literal into CREATE ROLE or ALTER ROLE, so that the clear text
// never reaches the server (nor its log). Empty when libpq cannot hash it.
QString scramPassword(PGconn* conn, const QString& role, const QString& password);

// A server's message: UTF-8, or Windows-1251 from servers set up so.
QString serverText(const QByteArray& bytes);
// Why a connection failed, in libpq's or the server's words, without the
// trailing line break; empty for a working connection.
QString connectionError(PGconn* conn);

// The first IPv4 address of a host name as text, the text itself when it is
// a numeric address already (IPv4 or IPv6), empty when the name is unknown.
QString numericHostAddress(const QString& host);

// A query result that frees itself.
class Result
{
public:
    Result() = default;
    explicit Result(PGresult* r) : m_res(r) {}
    ~Result() { PQclear(m_res); }
    Result(Result&& o) noexcept : m_res(o.m_res), m_waitBeyondBound(o.m_waitBeyondBound) { o.m_res = nullptr; }
    Result& operator=(Result&& o) noexcept
    {
        if (this != &o) {
            PQclear(m_res);
            m_res = o.m_res;
            m_waitBeyondBound = o.m_waitBeyondBound;
            o.m_res = nullptr;
        }
        return *this;
    }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    PGresult* get() const { return m_res; }
    ExecStatusType status() const { return m_res ? PQresultStatus(m_res) : PGRES_FATAL_ERROR; }
    bool tuplesOk() const { return status() == PGRES_TUPLES_OK; }
    bool commandOk() const { return status() == PGRES_COMMAND_OK; }
    // A statement that ran: either a command or a query.
    bool ok() const { return tuplesOk() || commandOk(); }

    int rows() const { return m_res ? PQntuples(m_res) : 0; }
    int columns() const { return m_res ? PQnfields(m_res) : 0; }
    bool isNull(int row, int col) const { return PQgetisnull(m_res, row, col); }
    QString text(int row, int col) const;
    int toInt(int row, int col, int fallback = 0) const;
    double toDouble(int row, int col, double fallback = 0) const;
    // The value as a finite number; none for NULL, a text that is no number
    // and the server's Infinity and NaN.
    std::optional<double> finiteDouble(int row, int col) const;
    // The raw bytes of a value (a binary result or bytea in binary format).
    QByteArray bytes(int row, int col) const;
    // An integer cell of a binary result (integer or bigint, a date's day);
    // the fallback for NULL.
    qint64 binaryInteger(int row, int col, qint64 fallback = 0) const;
    // The server's message, or an empty text when the statement succeeded.
    QString error() const;
    // The five-character SQLSTATE of a refusal ("42501", "40P01", …), empty
    // when the statement succeeded or never reached the server.
    QString sqlState() const;
    // A statement cancelled because its waits together outlasted the
    // command's bound (core/LockWaitWatch.h): read from then on as the
    // server's own refusal of a wait beyond the bound (55P03, its message
    // said so), whatever names who held it says it alike. Nothing else is
    // changed by it.
    void readAsWaitBeyondBound();
    // Why the server refused the statement, as the user reads it: the
    // server's own message, preceded for a deadlock by a line saying so.
    QString refusal() const;

private:
    PGresult* m_res = nullptr;
    bool m_waitBeyondBound = false;
};

// Notes the first statement that fails on this thread while it lives: a piece
// of work made of many reads (a report document) asks it at the end whether
// any of them failed, instead of taking empty results for empty data.
// Watches may nest; each sees every failure made during its life.
// Why a statement failed, in the system's words, as serverRefusal says it,
// asking `conn` (when given and still usable) what it needs (it is defined
// beside it, in core/ServerRefusal.cpp).
QString refusalWords(const Result& result, PGconn* conn = nullptr);

class FailureWatch
{
public:
    FailureWatch();
    ~FailureWatch();
    FailureWatch(const FailureWatch&) = delete;
    FailureWatch& operator=(const FailureWatch&) = delete;

    bool failed() const { return m_failed; }
    // Why the first failure happened, in the system's words (serverRefusal).
    QString message() const { return m_message; }

    // Called by exec and execParams with every result and its connection.
    static void note(const Result& result, PGconn* conn = nullptr);

private:
    FailureWatch* m_outer;
    bool m_failed = false;
    QString m_message;
};

// Fills %1, %2, … of a statement in one pass, so a value that holds "%1"
// stays as it is; a placeholder without a value becomes empty.
QString fillPlaceholders(const QString& statement, const QStringList& values);

// Runs a statement without parameters.
Result exec(PGconn* conn, const QString& statement);

// Runs a statement with $1..$n parameters: an empty QVariant() is NULL, a
// QByteArray is sent as binary, anything else as its text (a null QString is
// the empty text). With binaryResult the values
// come back in binary format.
Result execParams(PGconn* conn, const QString& statement, const QVector<QVariant>& params,
                  bool binaryResult = false);

// Runs a query as execParams does, handing each row to `row` as its own
// one-row result as the server sends it (libpq's single-row mode), so that a
// large answer is never held whole. Returns how the statement ended: a
// TUPLES_OK result of no rows, or the failure (rows handed before a failure
// are the caller's to drop).
Result execEachRow(PGconn* conn, const QString& statement, const QVector<QVariant>& params, bool binaryResult,
                   const std::function<void(const Result&)>& row);

// A query sent ahead of when its rows are wanted: the server runs it while
// the caller goes on with other work, and take() waits only for what is left.
// Nothing else should be sent on the connection before take(): a statement
// run meanwhile waits for this one and drops its rows, and take() then runs
// it again. Rows never taken are read and dropped when it is destroyed, so
// that the connection is free for the next statement.
class QueryAhead
{
public:
    QueryAhead() = default;
    QueryAhead(PGconn* conn, const QString& statement, const QVector<QVariant>& params, bool binaryResult = false);
    ~QueryAhead();
    QueryAhead(QueryAhead&& other) noexcept;
    QueryAhead& operator=(QueryAhead&& other) noexcept;
    QueryAhead(const QueryAhead&) = delete;
    QueryAhead& operator=(const QueryAhead&) = delete;

    // Whether a query was given and not yet taken.
    bool pending() const { return m_given; }
    // The query's result as execParams gives it (its failure noted as
    // execParams notes one); an empty failed result when none is pending.
    Result take();

private:
    void drop();

    PGconn* m_conn = nullptr;
    QString m_statement;
    QVector<QVariant> m_params;
    bool m_binary = false;
    bool m_given = false;
    bool m_sent = false;
    long long m_sendMs = 0;
};

// Runs COPY ... FROM STDIN with `data` as what it reads, each part sent in
// slices of at most a megabyte, so that libpq never holds a large part whole
// (a part shared with the caller is not copied either). Returns how the COPY
// ended: its result, or the failure; data
// not all sent ends the COPY as failed, and the server keeps nothing of it.
Result copyIn(PGconn* conn, const QString& statement, const QVector<QByteArray>& data);
// The same with what the COPY reads given a part at a time by `parts`, each part
// sent as it comes (an empty part once all were given; false when the rest
// cannot be given, which ends the COPY as failed).
Result copyIn(PGconn* conn, const QString& statement, const std::function<bool(QByteArray* part)>& parts);

} // namespace sql
