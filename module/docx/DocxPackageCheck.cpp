/*
 * Decides whether an opened zip package may serve as a template and says in Russian why it may
 * not. The checks run from cheap to costly: entry names first, then the content types part, then
 * every relationships part, and the first failure ends the work with its message. An empty string
 * is returned when none of them objects, so a caller has to test for emptiness rather than for
 * success. The package is only read, through DocxZip and DocxXml.
 */
#include "docx/DocxPackageCheck.h"

#include "docx/DocxXml.h"
#include "docx/DocxZip.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <quazip/quazip.h>

namespace DocxPackageCheck {

namespace {

const QString ContentTypesPart = QStringLiteral("[Content_Types].xml");

bool leavesPackage(const QString& name)
{
    // Matched at the start of the name, so "C:x" counts as a drive path even without a slash after
    // it.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || name.contains(drive))
        return true;
    // Both kinds of slash separate segments, so "word\..\x" splits into "word", ".." and "x".
    // Whole segments are compared: a name like "a..b.xml" passes.
    const QStringList segments = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return segments.contains(QStringLiteral("..")) || segments.contains(QStringLiteral("."));
}

bool isMacroPart(const QString& name)
{
    // Only the last segment counts, in lower case, so "word/vbaProject.bin" is found in whatever
    // folder it lies.
    const QString file = name.section(QLatin1Char('/'), -1).toLower();
    return file == QLatin1String("vbaproject.bin") || file == QLatin1String("vbadata.xml");
}

// The first content type of the package that names macros.
QString macroContentType(const QDomDocument& types)
{
    // A content type can be given for an extension (Default) or for one part (Override), so both
    // lists are searched.
    for (const QString& tag : {QStringLiteral("Default"), QStringLiteral("Override")}) {
        for (const QDomElement& e : DocxXml::descendants(types.documentElement(), tag)) {
            const QString type = e.attribute(QStringLiteral("ContentType"));
            if (type.contains(QLatin1String("macroEnabled"), Qt::CaseInsensitive)
                || type.contains(QLatin1String("vbaProject"), Qt::CaseInsensitive))
                return type;
        }
    }
    return QString();
}

} // namespace

QString refusal(QuaZip& zip)
{
    const QStringList entries = zip.getFileNameList();
    QSet<QString> seen;
    for (const QString& name : entries) {
        if (leavesPackage(name))
            return QStringLiteral("имя части «%1» ведет за пределы пакета").arg(name);
        // Part names are compared without letter case.
        if (!seen.contains(name.toLower()))
            seen.insert(name.toLower());
        else
            return QStringLiteral("часть «%1» записана в пакете дважды").arg(name);
        if (isMacroPart(name))
            return QStringLiteral("в нем есть макросы (часть «%1»); шаблон должен быть документом без макросов (.docx)")
                .arg(name);
    }
    if (!entries.contains(ContentTypesPart))
        return QStringLiteral("в пакете нет части %1 — это не документ DOCX").arg(ContentTypesPart);

    QByteArray bytes;
    QDomDocument types;
    QString error;
    // Parsing is tried only after the entry was read; whichever step fails leaves its reason in
    // error for the message.
    if (!DocxZip::readEntry(zip, ContentTypesPart, bytes, &error) || !DocxXml::parse(bytes, types, &error))
        return QStringLiteral("часть %1 не читается%2").arg(ContentTypesPart, error.isEmpty() ? QString() : QStringLiteral(": ") + error);
    const QString macros = macroContentType(types);
    if (!macros.isEmpty())
        return QStringLiteral("в нем есть макросы (тип %1); шаблон должен быть документом без макросов (.docx)").arg(macros);

    for (const QString& name : entries) {
        if (!name.endsWith(QLatin1String(".rels")))
            continue;
        QDomDocument rels;
        if (!DocxZip::readEntry(zip, name, bytes, &error) || !DocxXml::parse(bytes, rels, &error))
            return QStringLiteral("часть %1 не читается%2").arg(name, error.isEmpty() ? QString() : QStringLiteral(": ") + error);
        for (const QDomElement& r : DocxXml::descendants(rels.documentElement(), QStringLiteral("Relationship"))) {
            const QString type = r.attribute(QStringLiteral("Type"));
            // Only the end of the type URI is compared, so the namespace before it does not
            // matter.
            if (type.endsWith(QLatin1String("/aFChunk")))
                return QStringLiteral("в нем есть вложенный документ (altChunk, часть %1) — Word откроет его в отчете как "
                                      "есть; вставьте содержимое в шаблон")
                    .arg(r.attribute(QStringLiteral("Target")));
            if (type.endsWith(QLatin1String("/vbaProject")))
                return QStringLiteral("в нем есть макросы (связь с %1); шаблон должен быть документом без макросов (.docx)")
                    .arg(r.attribute(QStringLiteral("Target")));
        }
    }
    return QString();
}

} // namespace DocxPackageCheck
