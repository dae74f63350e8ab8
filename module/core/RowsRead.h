#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

#include <cstdio>
#include <cstdlib>
#include <utility>

// Why the server refused a statement, in the system's words: made from the
// refusal's SQLSTATE and the fields the server gives apart from its message
// (the table, the column, the constraint), never from its raw text, its
// CONTEXT lines or the statement. Only a refusal not known here carries the
// server's one-line message, after the words.
struct ServerRefusal
{
    QString words;
    // The server itself failed (no room, no memory, read-only, stopped or
    // restarted, the connection lost, a fault of its own): nothing more can
    // be written now, so a piece of work of many rows stops at once.
    bool serverFailed = false;
};

// Plain readers (a file's lines) see this header through the records they
// fill: libpq's and the statements' types are only named here.
typedef struct pg_conn PGconn;
namespace sql {
class Result;
}
// Defined with the words in core/ServerRefusal.cpp.
ServerRefusal serverRefusal(PGconn* conn, const sql::Result& refused);

// What a read of rows gave: the value it read, or why the server gave none
// (in the system's words, as serverRefusal says it, naming who holds what
// the read waited for). A read that failed never passes for one that found
// nothing: the value is reached only after asking whether there is one (a
// value asked of a refusal ends the program), and a result left unused is a
// warning of the compiler.
//
//     const RowsRead<QSet<int>> ids = readIds(conn);
//     if (!ids)
//         return sayNothingDone(ids.why());
//     use(*ids);
template <class T>
class [[nodiscard]] RowsRead
{
public:
    // A read that gave its value.
    RowsRead(T value) : m_value(std::move(value)) {}
    // A read the server refused.
    RowsRead(ServerRefusal refusal) : m_refusal(std::move(refusal)), m_refused(true) {}

    // The refusal of a statement that ran on `conn`.
    static RowsRead refusedBy(PGconn* conn, const sql::Result& refused) { return serverRefusal(conn, refused); }

    bool ok() const { return !m_refused; }
    explicit operator bool() const { return ok(); }

    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    T&& operator*() && { return std::move(value()); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }

    // Why there are no rows: the refusal in the system's words; empty for a
    // read that gave its value.
    const QString& why() const { return m_refusal.words; }
    // The server itself failed (no room, lost, stopped): nothing more of the
    // piece of work can be read or written now.
    bool serverFailed() const { return m_refusal.serverFailed; }
    const ServerRefusal& refusal() const { return m_refusal; }

private:
    T& value()
    {
        mustHoldValue();
        return m_value;
    }
    const T& value() const
    {
        mustHoldValue();
        return m_value;
    }
    void mustHoldValue() const
    {
        if (!m_refused)
            return;
        std::fprintf(stderr, "the value of a refused read was asked for: %s\n", qPrintable(m_refusal.words));
        std::abort();
    }

    T m_value{};
    ServerRefusal m_refusal;
    bool m_refused = false;
};

// A read that gives no value, only whether it ran (a check, a lock taken).
struct ReadDone
{
};

namespace sql {
// Runs a query as execParams does; inside an open transaction in a savepoint
// of its own, so that a refusal leaves the transaction usable: who holds what
// the query waited for can then be asked, and the piece of work decides.
Result execKeepingTransaction(PGconn* conn, const QString& query, const QVector<QVariant>& params = {});
} // namespace sql
