#pragma once

#include <QMap>
#include <QPixmap>
#include <QSize>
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

    // Reads the photograph of the sheet's row from the kind's inspection
    // table, in any format Qt reads, decoded at most `bound` large with its
    // proportions kept. False without an inspection id (photo untouched); on
    // any other failure (no row, null, bytes that are no picture or one too
    // large) the photo becomes null, and photoProblem says why when the row
    // holds bytes that could not be shown.
    bool loadPhoto(const QString& inspectionTable, const QSize& bound = QSize(2048, 2048));
    // Writes the photo as PNG over the sheet's existing row; false without a
    // photo or an inspection id, or when the statement fails: then
    // `refusal` says why in the system's words (naming who holds the table
    // when the wait for it ran out).
    [[nodiscard]] bool savePhoto(const QString& inspectionTable, QString* refusal);

    bool loaded = false;
    QMap<int, QStringList> cycles;   // cycle_id -> number, start, end (dd.mm.yy), description
    QMap<QString, QString> states;   // state_id -> note
    int inspectId = -1;
    int cycleId = -1;
    QString elementName;
    int elementId = -1;
    QPixmap photo;
    QString photoProblem;
};

// The bytes of a picture as PNG, and a picture from stored bytes of any format
// Qt reads, at most `bound` large (null when they are no picture or one too large).
QByteArray pngBytes(const QPixmap& pixmap);
QPixmap pixmapFromStored(const QByteArray& bytes, const QSize& bound = QSize(2048, 2048));
