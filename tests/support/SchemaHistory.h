#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// Every schema resources/database.sql has had, rebuilt from the fixtures in
// tests/schema/history (the first whole, each later one as changes to the one
// before): a project database made by any earlier version is made from them.
struct HistoricSchema
{
    QString name; // "07-20261213102630": its place and the author's date of the commit that made it
    QByteArray script;
};

QVector<HistoricSchema> schemaHistory(QString* error);

// The lines of `before` changed by a diff without context lines ("@@ -a,b +c,d @@"
// hunks, as `git diff -U0` writes them); false when a hunk does not fit.
bool applyChanges(const QByteArray& before, const QByteArray& diff, QByteArray* after);
