#pragma once

#include <QString>

typedef struct pg_conn PGconn;

// What a document's header names: the part of the project the report was made
// for, whichever position is current. A position names its object and
// subobject; an object or subobject names itself and the positions it covers.
struct ReportPartHeader
{
    QString object;
    QString subobject;
    QString positions;
};

// The header of the part (table "objects", "subobjects" or "positions" and its
// id); false for any other part or one that is not found, the header left empty.
bool readReportPartHeader(PGconn* conn, const QString& partTable, int partId, ReportPartHeader& header);

// Names joined by ", ", cut after `shown` with the count of the rest
// ("ПК 1, ПК 2 … и ещё 40").
QString shortNameList(const QStringList& names, int shown = 12);
