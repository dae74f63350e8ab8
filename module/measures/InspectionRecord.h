#pragma once

#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The common leading part of every kind's inspection sheet: the ids of the
// sheet, its element and cycle, the element's name, the one photograph, and
// copies of the project's cycles and states for the sheet's combo boxes.
class InspectionRecord
{
public:
    // Copies the project context's cycle and state caches.
    InspectionRecord();
    // A kind's record may be deleted through this part.
    virtual ~InspectionRecord() = default;
    InspectionRecord(const InspectionRecord&) = default;
    InspectionRecord& operator=(const InspectionRecord&) = default;

    // Take a fresh copy of the context's cycle cache / state notes; true.
    bool refreshCycles();
    bool refreshStates();
    // "Цикл <number>" of the record's cycle; "Цикл " when the copy lacks it.
    QString cycleCaption() const;

    // Reads the PNG of the sheet's row from the kind's inspection table.
    // False without an inspection id (photo untouched); on any other failure
    // (no row, null, bytes that are no PNG) the photo becomes null.
    bool loadPhoto(const QString& inspectionTable);
    // Writes the photo as PNG over the sheet's existing row; false without a
    // photo or an inspection id, or when the statement fails.
    bool savePhoto(const QString& inspectionTable);

    bool loaded = false;
    QMap<int, QStringList> cycles;   // cycle_id -> number, start, end (dd.mm.yy), description
    QMap<QString, QString> states;   // state_id -> note
    int inspectId = -1;
    int cycleId = -1;
    QString elementName;
    int elementId = -1;
    QPixmap photo;
};

// The bytes of a picture as PNG, and a picture from PNG bytes (null when they are no PNG).
QByteArray pngBytes(const QPixmap& pixmap);
QPixmap pixmapFromPng(const QByteArray& bytes);
