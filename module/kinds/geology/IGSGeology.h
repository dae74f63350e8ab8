#pragma once

#include "core/RowsRead.h"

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
    [[nodiscard]] bool takeLevelField(const QString& text);
    // The date as a field shows it ("dd.MM.yyyy"), empty when not set.
    static QString dateText(const QDate& date);
    // Takes the date of a field that showed this record's date: left as
    // shown it stays; emptied it is not set; else the day typed, read by the
    // one date reader. False, and nothing changed, for a text that is no day
    // of the calendar ("31.04.2026").
    [[nodiscard]] bool takeDateField(const QString& text);

    // Reads the first row of the well; done also when there is none (nothing
    // changes); a refusal (never "no row") changes nothing either.
    RowsRead<ReadDone> read(PGconn* conn, int elementId);
    // Keeps the first row's id: whether there is one, or why the server
    // refused the read (never taken for "no row", which would add another).
    RowsRead<bool> readId(PGconn* conn, int elementId);
    // Writes what differs from `loaded` (the record as it was read): the
    // changed columns of the well's row, or a new row when it has none and
    // something is set; nothing when nothing changed. False (with the
    // server's message) on failure.
    bool write(PGconn* conn, int elementId, const IGSGeology& loaded, QString* error);
};
