#include "docx/DocxZip.h"

#include <QDateTime>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace DocxZip {

bool readEntry(QuaZip& zip, const QString& name, QByteArray& bytes)
{
    if (!zip.setCurrentFile(name))
        return false;
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    file.close();
    return file.getZipError() == UNZ_OK;
}

bool writeEntry(QuaZip& zip, const QString& name, const QByteArray& bytes, bool compress)
{
    QuaZipFile file(&zip);
    QuaZipNewInfo info(name);
    // One fixed time for every entry, so that the same content makes the same
    // file byte for byte; the first time a zip entry can hold.
    info.dateTime = QDateTime(QDate(1980, 1, 1), QTime(0, 0));
    const int method = compress ? Z_DEFLATED : 0;
    const int level = compress ? Z_DEFAULT_COMPRESSION : 0;
    if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, method, level))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.getZipError() == ZIP_OK;
}

} // namespace DocxZip
