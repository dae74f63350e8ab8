#pragma once

#include <QDate>
#include <QString>
#include <libpq-fe.h>
#include <cmath>
#include <limits>

// The geology row of a geology well (igs_geology_elements); the inspector
// page, the passport and the import write it.
struct IGSGeology
{
    int geologyId = -1;
    QString description;
    QDate drillingDate;  // null when not set
    double groundWaterLevel = std::numeric_limits<double>::infinity();  // infinite when not set
    bool levelTyped = false;  // typed by the user: written with 2 decimals, else unrounded

    bool hasLevel() const { return !std::isinf(groundWaterLevel); }
    // The level as a field shows it: 2 decimals, empty when not set.
    static QString levelText(double level);
    // Takes the level of a field that showed this record's level: left as
    // shown it stays as held (written unrounded); emptied it is not set;
    // else the typed number (a comma reads as the point), written with 2
    // decimals. False, and nothing changed, for a text without a number.
    bool takeLevelField(const QString& text);

    // Reads the first row of the well; true also when there is none (nothing changes).
    bool load(PGconn* conn, int elementId);
    // Keeps the first row's id; false when there is none or the query fails.
    bool findId(PGconn* conn, int elementId);
    // Inserts a row and keeps its id; false (with the server's message) on failure.
    bool insert(PGconn* conn, int elementId, QString* error);
    bool update(PGconn* conn, int elementId, QString* error);
};
