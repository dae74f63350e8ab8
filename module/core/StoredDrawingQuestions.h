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

// Who stored a position's drawing last and when: the role, the person and
// computer (the session's application name), as the audit log knows them.
struct DrawingStoreAuthor
{
    QString user;
    QDateTime at;
    QString from;
    // "пользователь U (по словам его программы: ivanov, компьютер pc-1) 13.12.2026 18:02:00", or "другой
    // пользователь" when unknown.
    QString describe() const;
};
DrawingStoreAuthor lastDrawingStore(PGconn* conn, int positionId);

// What one drawing file's bytes hold in model space and another's do not, in
// the first one's order: the elements (the blocks' "name" attributes) by name,
// and every other entity (a polyline, a line, a text, a block of another
// kind…) by its kind, layer and extents, which an edit or a move changes.
struct MissingDrawingContents
{
    QStringList elements;  // "ДМ.101"
    QStringList others;    // "полилиния (слой 0; 0,0 – 200,200)"
    bool isEmpty() const { return elements.isEmpty() && others.isEmpty(); }
};
MissingDrawingContents drawingContentsMissingFrom(const QByteArray& drawing, const QByteArray& other);

// The store was refused: the database holds a drawing stored by `author` after
// this host fetched its own. Take the stored one (the user's drawing kept as
// copyPath), replace it on purpose (everything named in `vanishing` then goes
// from the stored drawing), or cancel.
NewerStoredDrawing askNewerStoredDrawing(const DrawingStoreAuthor& author, const QString& copyPath,
                                         const MissingDrawingContents& vanishing);

// "ДМ.100, ДМ.101" — the first ten, and how many there are when more.
QString firstTenNames(const QStringList& names);
