/*
 * Reads and writes row versions in three places: as extended data on one block, as a custom
 * property of the drawing, and as the highest row_version the database holds for a position. Each
 * reader gives -1 when it gets no usable version, and both writers ignore a negative number, so
 * that mark is not stored.
 */
#include "elements/RowVersion.h"

#include "core/PositionDocuments.h"
#include "core/Sql.h"
#include "elements/SyncDrawingToDb.h"
#include "nrxdbgate/NcDbObject.h"
#include "nrxhostgate/adsdefs.h"

#include <QString>
#include <QStringList>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

const wchar_t kApplication[] = L"VELKA_ROW";
const QString kDrawingProperty = QStringLiteral("rows_version");

wchar_t* copyText(const std::wstring& text)
{
    // Result buffers release their texts with free().
    auto* copy = static_cast<wchar_t*>(std::malloc((text.size() + 1) * sizeof(wchar_t)));
    std::wmemcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

qint64 parseVersion(const QString& text)
{
    // Accepts only a whole non-negative number: "12" gives 12, while "12a" and "-3" give -1.
    bool ok = false;
    const qint64 version = text.toLongLong(&ok);
    return ok && version >= 0 ? version : -1;
}

} // namespace

qint64 blockRowVersion(const NcDbObject* reference)
{
    if (!reference)
        return -1;
    resbuf* data = reference->xData(kApplication);
    qint64 version = -1;
    for (const resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 1000 && rb->resval.rstring)
            version = parseVersion(QString::fromWCharArray(rb->resval.rstring));
    if (data)
        ncutRelRb(data);
    return version;
}

void setBlockRowVersion(NcDbObject* reference, qint64 version)
{
    if (!reference || version < 0)
        return;
    // The chain must open with the application name (1001), the key blockRowVersion asks for; the
    // version follows as text (1000).
    resbuf* head = ncutNewRb(1001);
    head->resval.rstring = copyText(kApplication);
    head->rbnext = ncutNewRb(1000);
    head->rbnext->resval.rstring = copyText(std::to_wstring(version));
    reference->setXData(head);
    ncutRelRb(head);
}

qint64 drawingRowsVersion(NcApDocument* doc)
{
    return parseVersion(documentCustomProperty(doc, kDrawingProperty));
}

void setDrawingRowsVersion(NcApDocument* doc, qint64 version)
{
    if (version >= 0)
        setDocumentCustomProperty(doc, kDrawingProperty, QString::number(version));
}

qint64 newestPositionRowVersion(PGconn* conn, int positionId)
{
    // One maximum per family table, all bound to the same $1. Tables without matching rows give
    // NULL, which the outer max skips: 5, NULL and 9 give 9, all NULL give 0.
    QStringList parts;
    for (const DrawingSyncFamily& f : drawingSyncFamilies())
        parts << QStringLiteral("SELECT max(row_version) AS v FROM %1 WHERE position_id = $1").arg(sql::identifier(conn, f.table));
    const sql::Result r = sql::execParams(
        conn, QStringLiteral("SELECT coalesce(max(v), 0) FROM (%1) AS versions").arg(parts.join(QStringLiteral(" UNION ALL "))),
        {positionId});
    return r.tuplesOk() && r.rows() == 1 ? r.text(0, 0).toLongLong() : -1;
}
