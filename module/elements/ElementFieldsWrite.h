#pragma once

#include "core/Sql.h"
#include "elements/ElementKey.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <libpq-fe.h>

// An edit of one element row made from a copy the user had in front of them
// (the element list, an inspector page, a passport) writes only the fields the
// user changed, and only while the row is as that copy read it: what another
// user changed in the meantime, in these fields or others, stays theirs.

// One column and the value the user gave it; a null QVariant writes NULL.
struct ElementField
{
    QString column;
    QVariant value;
};

// The fields of an edit, each taken only when the user changed it.
class ElementFieldChanges
{
public:
    // Taken when `now` differs from the value as read.
    void changed(const QString& column, const QVariant& read, const QVariant& now)
    {
        if (read != now)
            m_fields.append({column, now});
    }
    // Taken as it stands (a number field the user typed into).
    void set(const QString& column, const QVariant& value) { m_fields.append({column, value}); }
    bool isEmpty() const { return m_fields.isEmpty(); }
    const QVector<ElementField>& fields() const { return m_fields; }

private:
    QVector<ElementField> m_fields;
};

struct ElementFieldsWrite
{
    enum Outcome { Written, ChangedMeanwhile, NameTaken, Failed };
    Outcome outcome = Failed;
    // The row's version after the write; the version as read when there was
    // nothing to write.
    qint64 version = -1;
    // type_id, element_name, state_id, position_id, x, y, z, h, element_id,
    // row_version of the written row; no rows when there was nothing to write.
    sql::Result row;
    // What the user reads when the row was not written: another user's change
    // with who made it and the values stored now, a name another element of
    // the kind holds in the position, or the server's refusal.
    QString message;

    bool written() const { return outcome == Written; }
    // Refused before any statement was sent (a name over the limit): `message` says why.
    bool refusedUnsent = false;
    // Why a Failed write was refused, in the system's words (serverRefusal,
    // naming who holds what the write waited for).
    QString refusedWords;
    // Why a Failed write was refused, for a caller that words the refusal
    // itself: the module's reason when nothing was sent, else the server's
    // refusal in the system's words.
    QString refusal() const { return refusedUnsent ? message : refusedWords; }
};

// Writes the fields into the element's row while its row_version is
// still `readVersion`; `name` is the element's name as the user knows it, for
// the messages. No fields: nothing is written and the outcome is Written.
// Runs inside the caller's transaction when one is open.
ElementFieldsWrite writeElementFields(PGconn* conn, const ElementKey& element, qint64 readVersion,
                                      const QString& name, const QVector<ElementField>& fields);
