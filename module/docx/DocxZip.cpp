#include "docx/DocxZip.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <cstdio>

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
    info.dateTime = QDateTime::currentDateTime();
    const int method = compress ? Z_DEFLATED : 0;
    const int level = compress ? Z_DEFAULT_COMPRESSION : 0;
    if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, method, level))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.getZipError() == ZIP_OK;
}

QString temporaryPathFor(const QString& target)
{
    const QFileInfo info(target);
    QTemporaryFile probe(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                         + QStringLiteral(".XXXXXX"));
    probe.setAutoRemove(false);
    if (!probe.open())
        return info.absoluteFilePath() + QStringLiteral(".tmp");
    const QString path = probe.fileName();
    probe.close();
    // Only the name is wanted: the file itself is made by its writer, with
    // the permissions of any new file rather than the probe's owner-only ones.
    QFile::remove(path);
    return path;
}

bool replaceFile(const QString& source, const QString& target)
{
    // The new file takes the place of the old one with its permissions.
    if (QFileInfo::exists(target))
        QFile::setPermissions(source, QFile::permissions(target));
    // rename(2) swaps the name atomically, so target is never missing.
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    QFile::remove(source);
    return false;
}

} // namespace DocxZip
