// velka_docx_pack FOLDER OUTPUT: packs the files under FOLDER (the parts of a
// DOCX package, unpacked so that they can be reviewed in a diff) into the zip
// file OUTPUT. The same parts always give the same bytes: the entries are in
// a fixed order ("[Content_Types].xml" first, then by name), are deflated at
// the default level and carry a fixed date and no file attributes. OUTPUT is
// replaced only when complete.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <algorithm>
#include <cstdio>

namespace {

int failure(const QString& message)
{
    std::fprintf(stderr, "velka_docx_pack: %s\n", qPrintable(message));
    return 1;
}

QStringList partNames(const QString& folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    const QString contentTypes = QStringLiteral("[Content_Types].xml");
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        if ((a == contentTypes) != (b == contentTypes))
            return a == contentTypes;
        return a < b;
    });
    return names;
}

bool writePart(QuaZip& zip, const QString& name, const QByteArray& bytes)
{
    QuaZipNewInfo info(name);
    info.dateTime = QDateTime(QDate(1980, 1, 1), QTime(0, 0));
    info.externalAttr = 0;
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.getZipError() == ZIP_OK;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return failure(QStringLiteral("usage: velka_docx_pack FOLDER OUTPUT"));
    const QString folder = args[1];
    const QString output = args[2];
    const QStringList names = partNames(folder);
    if (!names.contains(QStringLiteral("[Content_Types].xml")))
        return failure(QStringLiteral("%1 holds no [Content_Types].xml").arg(folder));

    QDir().mkpath(QFileInfo(output).absolutePath());
    const QString temporary = output + QStringLiteral(".part");
    {
        QuaZip zip(temporary);
        if (!zip.open(QuaZip::mdCreate))
            return failure(QStringLiteral("cannot create %1").arg(temporary));
        for (const QString& name : names) {
            QFile part(QDir(folder).filePath(name));
            if (!part.open(QIODevice::ReadOnly) || !writePart(zip, name, part.readAll())) {
                zip.close();
                QFile::remove(temporary);
                return failure(QStringLiteral("cannot pack %1").arg(part.fileName()));
            }
        }
        zip.close();
        if (zip.getZipError() != ZIP_OK) {
            QFile::remove(temporary);
            return failure(QStringLiteral("cannot write %1").arg(temporary));
        }
    }
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(output).constData()) != 0) {
        QFile::remove(temporary);
        return failure(QStringLiteral("cannot replace %1").arg(output));
    }
    return 0;
}
