/*
 * Turns refused database reads into a warning over the form and remembers the last outcome, so
 * that a later step can be stopped by it.
 */
#include "core/FormReadRefusal.h"

#include "core/RefusedRead.h"
#include "core/Sql.h"

QString formReadRefusedText(const QString& what, const QString& why)
{
    return QStringLiteral("%1 не прочитаны из базы данных: %2").arg(what, why);
}

void sayFormReadRefused(QWidget* form, const QString& what, const QString& why)
{
    warnRefusedRead(form, formReadRefusedText(what, why));
}

RowsRead<ReadDone> rowsReadOf(PGconn* conn, const sql::Result& rows)
{
    if (!rows.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(conn, rows);
    return ReadDone{};
}

bool FormRowsRead::keep(QWidget* form, const RowsRead<ReadDone>& read)
{
    // An empty reason stands for a successful read, which is what refusedSaying() tests.
    m_why = read ? QString() : read.why();
    const bool saidBefore = !read && m_why == m_saidBefore;
    // Cleared on success as well, so the words given to takeSaid() can silence no more than one
    // keep().
    m_saidBefore.clear();
    if (!read && !saidBefore)
        sayFormReadRefused(form, m_what, m_why);
    return read.ok();
}

bool FormRowsRead::keep(QWidget* form, const QString& what, const RowsRead<ReadDone>& read)
{
    // Set before the call, since the warning names it.
    m_what = what;
    return keep(form, read);
}

bool FormRowsRead::refusedSaying(QWidget* form) const
{
    if (m_why.isEmpty())
        return false;
    sayFormReadRefused(form, m_what, m_why);
    return true;
}
