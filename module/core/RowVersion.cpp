/*
 * Keeps row versions in a drawing, as extended data on a block and as a custom property of the
 * document, and asks the database for the newest one. Both stored forms are decimal text read
 * through parseVersion, so a missing, malformed or negative value comes out as -1. The setters
 * skip negative versions, so an unknown version never overwrites a known one.
 */
#include "core/RowVersion.h"

#include "core/PositionDocuments.h"
#include "core/Sql.h"
#include "nrxdbgate/NcDbObject.h"
#include "nrxhostgate/adsdefs.h"

#include <QString>
#include <QStringList>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <string>

namespace {

const wchar_t kApplication[] = L"VELKA_ROW";
const QString kDrawingProperty = QStringLiteral("rows_version");

// The decimal digits of a version that is not negative: one for every block drawn, so not through
// the C library's formatting.
std::wstring versionDigits(qint64 version)
{
    // The largest qint64 has 19 digits, so 24 places are enough. They are filled from the end
    // backwards, and the string is made from the two pointers without a terminator.
    wchar_t digits[24];
    wchar_t* first = std::end(digits);
    // The body runs at least once, so 0 gives "0"; 120 is written as 0, then 2, then 1, moving
    // left.
    do {
        *--first = wchar_t(L'0' + version % 10);
        version /= 10;
    } while (version > 0);
    return std::wstring(first, std::end(digits));
}

qint64 parseVersion(const QString& text)
{
    bool ok = false;
    const qint64 version = text.toLongLong(&ok);
    // ok is false for empty text, for anything but a number and for a number too large for qint64.
    return ok && version >= 0 ? version : -1;
}

} // namespace

qint64 blockRowVersion(const NcDbObject* reference)
{
    if (!reference)
        return -1;
    resbuf* data = reference->xData(kApplication);
    qint64 version = -1;
    // The type test passes over the leading item with the application name; should there be
    // several strings, the last one decides.
    for (const resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 1000 && rb->resval.rstring)
            version = parseVersion(QString::fromWCharArray(rb->resval.rstring));
    // The chain belongs to the caller and is released only after its string has been parsed.
    if (data)
        ncutRelRb(data);
    return version;
}

void setBlockRowVersion(NcDbObject* reference, qint64 version)
{
    if (!reference || version < 0)
        return;
    // The object copies the items, so they live on the stack: a run writes one for each of
    // thousands of blocks.
    std::wstring digits = versionDigits(version);
    // Zeroed, so its rbnext is null and ends the chain that head begins.
    resbuf data{};
    data.restype = 1000;
    data.resval.rstring = digits.data();
    resbuf head{};
    head.restype = 1001;
    head.resval.rstring = const_cast<wchar_t*>(kApplication);
    head.rbnext = &data;
    reference->setXData(&head);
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
    QStringList parts;
    // The tables of the seven element families.
    for (const char* table : {"dm_elements", "ts_elements", "tss_elements", "rp_elements", "ggs_elements",
                              "tsg_elements", "igs_elements"})
        parts << QStringLiteral("SELECT max(row_version) AS v FROM %1 WHERE position_id = $1")
                     .arg(sql::identifier(conn, QLatin1String(table)));
    // Each branch gives one row even when its table has no match: maxima of 12, null and 40 give
    // 40, and nulls alone give 0. All branches share the single parameter $1.
    const sql::Result r = sql::execParams(
        conn, QStringLiteral("SELECT coalesce(max(v), 0) FROM (%1) AS versions").arg(parts.join(QStringLiteral(" UNION ALL "))),
        {positionId});
    return r.tuplesOk() && r.rows() == 1 ? r.text(0, 0).toLongLong() : -1;
}
