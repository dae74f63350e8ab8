#pragma once

#include <QDateTime>
#include <QString>
#include <libpq-fe.h>

// Stored drawings another host replaced on purpose ("Заменить в БД") are kept
// whole in positions_files_replaced. A host whose drawing was the one
// replaced learns it at its next load.
struct ReplacedDrawing
{
    int id = -1;  // replaced_id; -1 when none was found
    QString by, from;
    QDateTime at;
    bool found() const { return id != -1; }
};

// The latest replaced drawing of the position whose content has the digest
// (sha256, hex) of what this host last fetched or stored.
ReplacedDrawing findReplacedDrawing(PGconn* conn, int positionId, const QString& digest);

// "Чертеж позиции в БД, который был у вас, заменил пользователь … <when>. Он
// сохранен в БД (…)[; ваш чертеж сохранен как <copy>]."
QString replacedDrawingText(const ReplacedDrawing& replaced, const QString& keptCopy);
