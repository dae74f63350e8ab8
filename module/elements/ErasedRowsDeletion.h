#pragma once

#include "core/RowsRead.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <libpq-fe.h>

// The deletion of element rows whose blocks a user erased from a drawing. The
// question names each element with its measurements and inspection sheets as
// they are when it is asked; the deletion, in one transaction that holds the
// rows, takes only the elements that still have exactly that. One that
// another user renamed, moved or gave a measurement or sheet meanwhile stays,
// and the user reads which and why.

// One element as the question names it.
struct AskedElement
{
    int id = 0;
    QString name;
    int positionId = -1;
    int measurements = 0;
    int inspections = 0;
    // What the measurements and sheets hold, to tell a changed one from the same.
    QString measurementsDigest;
    QString inspectionsDigest;
};

// The elements of those ids of one element table that are still in the position, by id;
// the server's refusal when they cannot be read.
RowsRead<QVector<AskedElement>> readAskedElements(PGconn* conn, const QString& table, const QVector<int>& ids,
                                                  int positionId);

struct ErasedRowsOutcome
{
    bool ok = false;
    bool connectionLost = false;
    QString error;
    QVector<int> deletedIds;
    QStringList deletedNames;
    int measurements = 0;   // deleted with them
    int inspections = 0;
    QStringList left;       // "ДМ.101: добавлены измерения (в вопросе 0, сейчас 1)"
};

// Deletes the asked elements that are still as asked, in one transaction.
ErasedRowsOutcome deleteAskedElements(PGconn* conn, const QString& table, const QVector<AskedElement>& asked);

// Why an element is left: "" when it is still as asked.
QString changedSinceAskedText(const AskedElement& asked, const AskedElement* now);
