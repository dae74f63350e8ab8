#pragma once

#include "support/TestDatabase.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

// Runs the statements the module sends, as texts with {name} placeholders that
// stand for ids returned by earlier statements, on a test database.
class StatementRunner
{
public:
    explicit StatementRunner(TestDatabase& db) : m_db(db) {}

    // The text with every {name} replaced by the saved id of that name.
    QString expand(const QString& text) const;

    // Runs a statement that must succeed; returns its rows, columns joined by '|'.
    // With a save name, the first value of the first row is kept under it.
    QStringList run(const QString& text, const QString& save = QString());

    // Runs a statement that must fail; returns the server's message.
    QString failure(const QString& text);

    // A parameterised statement with text parameters, except the one at
    // binaryIndex (0-based; -1 for none), sent in binary. Returns the first value or "".
    QString runParams(const QString& text, const QList<QByteArray>& params, int binaryIndex = -1,
                      const QString& save = QString());

    QString id(const QString& name) const { return m_ids.value(name); }
    void setId(const QString& name, const QString& value) { m_ids[name] = value; }

private:
    TestDatabase& m_db;
    QMap<QString, QString> m_ids;
};

// Rows of a small project: a project with one object, subobject and two
// positions, cycles, a device, a performer, spatial reference 9999 and one
// element of every family with its dynamic properties. Ids are saved as
// project, object, subobject, position, position2, cycle1, cycle2, device,
// performer and dm, ts, rp, tss, ggs, tsg, igs.
void buildProjectFixture(StatementRunner& run);
