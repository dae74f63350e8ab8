/*
 * Loads description XML into a DOM document, writes it back, and chooses the form in which a path
 * is stored. Reading goes through open, depth check and parse, and the first step that fails ends
 * it with a code and a reason.
 */
#include "docx/TemplateDescriptionFile.h"

#include "core/WholeFile.h"
#include "docx/DocxXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TemplateDescriptionFile {

bool read(const QString& path, QDomDocument& document, int* error, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = 1;
        if (reason)
            *reason = QStringLiteral("файл не открывается: %1").arg(file.errorString());
        return false;
    }
    // The bytes go to the parser, which decodes them as the declaration says
    // (UTF-8 without one).
    const QByteArray bytes = file.readAll();
    QString deep;
    // The depth check works on the raw bytes before the DOM parser gets them, and its refusal
    // shares code 2 with a parse error.
    if (!DocxXml::withinDepth(bytes, &deep)) {
        if (error)
            *error = 2;
        if (reason)
            *reason = deep;
        return false;
    }
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(bytes, false, &message, &line, &column)) {
        if (error)
            *error = 2;
        if (reason)
            *reason = QStringLiteral("ошибка разбора XML в строке %1, позиции %2: %3").arg(line).arg(column).arg(message);
        return false;
    }
    return true;
}

bool write(const QString& path, const QDomDocument& document)
{
    return wholefile::write(path, document.toString(1).toUtf8());
}

QString storedPath(const QString& path, const QString& templateFolder)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString templates = QDir(templateFolder).canonicalPath();
    // The canonical path of a missing folder is empty and must not count as a match. An empty
    // templateFolder is tested by itself because QDir would take it as the working directory.
    if (!folder.isEmpty() && !templateFolder.isEmpty() && folder == templates)
        return info.fileName();
    return path;
}

} // namespace TemplateDescriptionFile
