#pragma once

#include <QMap>
#include <QStringList>

class TestDatabase;

// What makes a project database's schema, one sorted line per thing (table and its storage options,
// column, constraint, index, trigger, function, view, schema, right), leaving
// out what extensions own: two databases with the same lines have the same schema.
QStringList describeSchema(TestDatabase& db);

// Puts one row into every table of schema public, each referring to the rows
// of the tables it references; answers the tables left empty.
QStringList fillEveryTable(TestDatabase& db);

// The rows of every table of public, each as JSON, sorted, by table.
QMap<QString, QStringList> rowsOfEveryTable(TestDatabase& db);

// The rows of every table named in `before`, each with only the columns that
// `before`'s rows have, sorted: what an upgrade kept of them.
QMap<QString, QStringList> rowsAsBefore(TestDatabase& db, const QMap<QString, QStringList>& before);
