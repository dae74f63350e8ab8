#pragma once

#include <QDateTime>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <libpq-fe.h>

// The questions asked before a position's drawing replaces a working file that
// holds edits, or a store replaces a drawing another host stored meanwhile.
// Both come before anything is written; the answers are acted on by the
// position drawing code.

enum class EditedWorkingDrawing { StoreWorking, TakeStored, Cancel };

// "Чертеж позиции в рабочей папке изменен после сохранения в БД…": keep the
// working file and store it, take the stored drawing (the working file kept as
// copyPath), or cancel.
EditedWorkingDrawing askEditedWorkingDrawing(const QString& path, const QString& copyPath);

enum class OrphanedDrawingCopy { Open, Leave };

// "Найдена копия чертежа позиции, оставшаяся от другого сеанса…" (a second host's working copy
// whose host has ended, `saved` its last change): open it as the position's working drawing (the
// working file kept as copyPath), or leave it where it is.
OrphanedDrawingCopy askOrphanedDrawingCopy(const QString& copy, const QDateTime& saved, const QString& working,
                                           const QString& copyPath);

enum class NewerStoredDrawing { TakeStored, Replace, Cancel };

// Who stored a position's drawing last and when, as the audit log knows it.
struct DrawingStoreAuthor
{
    QString user;
    QDateTime at;
    // "пользователь U 13.12.2026 18:02", or "другой пользователь" when unknown.
    QString describe() const;
};
DrawingStoreAuthor lastDrawingStore(PGconn* conn, int positionId);

// The element names (the blocks' "name" attributes in model space) that one
// drawing file's bytes hold and another's do not, in the first one's order.
QStringList elementsMissingFrom(const QByteArray& drawing, const QByteArray& other);

// The store was refused: the database holds a drawing stored by `author` after
// this host fetched its own. Take the stored one (the user's drawing kept as
// copyPath), replace it on purpose (the elements named in `vanishing` then go
// from the stored drawing), or cancel.
NewerStoredDrawing askNewerStoredDrawing(const DrawingStoreAuthor& author, const QString& copyPath,
                                         const QStringList& vanishing);
