/*
 * Holds what inspection sheets share: copies of the project's cycles and states, and one
 * photograph moved between a pixmap and a database column. The inspection id must be set before a
 * photo is loaded or saved.
 */
#include "measures/InspectionRecord.h"

#include "core/ProjectContext.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "core/StoredPicture.h"

#include <QBuffer>

QByteArray pngBytes(const QPixmap& pixmap)
{
    // A null pixmap is not saved, so the result is then empty.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    return bytes;
}

QPixmap pixmapFromStored(const QByteArray& bytes, const QSize& bound)
{
    return QPixmap::fromImage(StoredPicture::read(bytes, bound));
}

InspectionRecord::InspectionRecord()
{
    refreshCycles();
    refreshStates();
}

bool InspectionRecord::refreshCycles()
{
    cycles = projectContext().cycles();
    return true;
}

bool InspectionRecord::refreshStates()
{
    states = projectContext().stateNotes();
    return true;
}

QString InspectionRecord::cycleCaption() const
{
    const auto it = cycles.constFind(cycleId);
    // An unknown cycle or an empty entry gives an empty number, and first() is not called on an
    // empty list.
    const QString number = it != cycles.constEnd() && !it->isEmpty() ? it->first() : QString();
    return QStringLiteral("Цикл %1").arg(number);
}

bool InspectionRecord::loadPhoto(const QString& inspectionTable, const QSize& bound)
{
    if (inspectId == -1)
        return false;
    const sql::Result r = sql::execParams(projectContext().connection(),
        QStringLiteral("select photos from %1 where inspect_id=$1::integer").arg(inspectionTable),
        {QString::number(inspectId)}, true);
    // Cleared before the result is examined, so a failed read cannot leave an earlier photo or its
    // problem text behind.
    photo = QPixmap();
    photoProblem.clear();
    if (r.tuplesOk() && r.rows() > 0 && !r.isNull(0, 0))
        photo = QPixmap::fromImage(StoredPicture::read(r.bytes(0, 0), bound, &photoProblem));
    return !photo.isNull();
}

bool InspectionRecord::savePhoto(const QString& inspectionTable, QString* refusal)
{
    if (photo.isNull() || inspectId == -1)
        return false;
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::execParams(conn,
        QStringLiteral("update %1 set photos = $1::bytea where inspect_id=$2::integer").arg(inspectionTable),
        {pngBytes(photo), QString::number(inspectId)});
    // Filled only when the statement fails; the early return above leaves `refusal` untouched.
    if (!r.commandOk())
        *refusal = writeRefusalText(conn, r);
    return r.commandOk();
}
