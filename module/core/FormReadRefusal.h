#pragma once

#include "core/RowsRead.h"

#include <QString>

#include <utility>

class QWidget;

// A read of rows refused while a form is open (a lock held beyond the bound, a
// lost connection), said at once over the form in a warning box:
// "<what> не прочитаны из базы данных: <why>", why naming who holds what the
// read waited for. The form then shows no list as if there were no rows.
void sayFormReadRefused(QWidget* form, const QString& what, const QString& why);
// The words of it.
QString formReadRefusedText(const QString& what, const QString& why);

// The read of a statement's rows on conn: done, or why it was refused.
RowsRead<ReadDone> rowsReadOf(PGconn* conn, const sql::Result& rows);

// What a form keeps of its last read of the rows it lists (what: "Марки",
// "Скважины и их замеры"): a refusal is said at once, and what would go on
// from the list (OK, a save) asks refusedSaying first, which says it again.
class FormRowsRead
{
public:
    explicit FormRowsRead(QString what) : m_what(std::move(what)) {}

    // Keeps the read; refused, says so over form. True when read.
    bool keep(QWidget* form, const RowsRead<ReadDone>& read);
    // The same, for a read of rows named on each read (one position's).
    bool keep(QWidget* form, const QString& what, const RowsRead<ReadDone>& read);
    // Words just said over the form by another read of the same opening (the
    // form's position, read with its lists, finding the same table held): the
    // next keep refused for those very words keeps the refusal without saying
    // it again, so that one refusal is said once.
    void takeSaid(const QString& why) { m_saidBefore = why; }
    // True, said again over form, when the last read was refused.
    bool refusedSaying(QWidget* form) const;
    // Why the last read was refused; "" when it was done.
    const QString& why() const { return m_why; }

private:
    QString m_what;
    QString m_why;
    QString m_saidBefore;
};
