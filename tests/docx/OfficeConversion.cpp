/*
 * Runs LibreOffice headless to convert documents, and pdftotext to read text back from the PDFs.
 * The functions locate the program through officeProgram(), wait up to kOutsideProgramMs for each
 * process, and keep the LibreOffice profile inside the work folder, apart from the user's own.
 * Output files are found by the document's base name plus the new extension.
 */
#include "OfficeConversion.h"
#include "support/OutsideProgramWait.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

QString officeProgram()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return QString();
    // Installations differ in the name of the launcher, so both are tried. The result stays empty
    // if neither is found.
    QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    return office;
}

QString officeText(const QString& document, const QString& workFolder)
{
    const QDir dir(workFolder);
    QProcess convert;
    convert.setWorkingDirectory(workFolder);
    convert.start(officeProgram(), {"-env:UserInstallation=file://" + dir.filePath(QStringLiteral("profile")),
                                    QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                                    QStringLiteral("--outdir"), workFolder, document});
    if (!convert.waitForFinished(kOutsideProgramMs))
        return QString();
    // completeBaseName cuts only the last extension: a.b.docx becomes a.b.pdf.
    const QString pdf = dir.filePath(QFileInfo(document).completeBaseName() + QStringLiteral(".pdf"));
    QProcess text;
    // The dash sends the text to standard output, so no text file is left behind.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!text.waitForFinished(kOutsideProgramMs))
        return QString();
    return QString::fromUtf8(text.readAllStandardOutput());
}

QMap<QString, QString> officeTexts(const QStringList& documents, const QString& workFolder)
{
    QProcess convert;
    convert.start(officeProgram(), QStringList{"-env:UserInstallation=file://" + workFolder + "/profile", "--headless",
                                               "--convert-to", "pdf", "--outdir", workFolder + "/pdf"}
                                       + documents);
    // The result of the wait is not used; whether a PDF exists decides for each document below.
    convert.waitForFinished(kOutsideProgramMs);
    QMap<QString, QString> texts;
    for (const QString& document : documents) {
        const QString pdf = workFolder + "/pdf/" + QFileInfo(document).completeBaseName() + ".pdf";
        if (!QFileInfo::exists(pdf))
            continue;
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        text.waitForFinished(kOutsideProgramMs);
        texts.insert(document, QString::fromUtf8(text.readAllStandardOutput()));
    }
    return texts;
}

QString officeConverted(const QString& document, const QString& format, const QString& workFolder)
{
    // A document without an entry gives an empty path.
    return officeConvertedAll({document}, format, workFolder).value(document);
}

// Returns paths of the converted files, keyed by the document strings as passed in. The format
// serves both as the LibreOffice target and as the file extension, so it must be a plain extension
// such as "odt". If the run does not finish in time the map is empty.
QMap<QString, QString> officeConvertedAll(const QStringList& documents, const QString& format, const QString& workFolder)
{
    const QString out = workFolder + QStringLiteral("/converted");
    QProcess convert;
    convert.start(officeProgram(), QStringList{"-env:UserInstallation=file://" + workFolder + "/profile",
                                               QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                                               QStringLiteral("--outdir"), out}
                                       + documents);
    QMap<QString, QString> converted;
    if (!convert.waitForFinished(kOutsideProgramMs))
        return converted;
    for (const QString& document : documents) {
        const QString path = out + QLatin1Char('/') + QFileInfo(document).completeBaseName() + QLatin1Char('.') + format;
        if (QFileInfo::exists(path))
            converted.insert(document, path);
    }
    return converted;
}
