/*
 * Walks the .ui files under the module's source folder as XML and collects the date widgets with
 * their display formats. An index to the latest date widget links a property found later in the
 * stream to the entry it belongs to. A file that cannot be opened is left out.
 */
#include "support/FormDateFields.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

QVector<FormDateField> formDateFields()
{
    QVector<FormDateField> fields;
    QDirIterator it(QStringLiteral(VELKA_SOURCE_DIR "/module"), {QStringLiteral("*.ui")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&file);
        int open = -1;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("widget")) {
                const QString cls = xml.attributes().value(QStringLiteral("class")).toString();
                // Another widget's start ends the current field, so a displayFormat that follows
                // is not credited to an earlier date widget.
                open = -1;
                if (cls == QLatin1String("QDateEdit") || cls == QLatin1String("QDateTimeEdit")) {
                    fields.append({QFileInfo(file.fileName()).fileName(),
                                   xml.attributes().value(QStringLiteral("name")).toString(), cls, QString()});
                    open = fields.size() - 1;
                }
            } else if (open >= 0 && xml.name() == QLatin1String("property")
                       && xml.attributes().value(QStringLiteral("name")) == QLatin1String("displayFormat")) {
                // The format is the text of the property's child element, so the reader steps into
                // that child first.
                xml.readNextStartElement();
                fields[open].displayFormat = xml.readElementText();
            }
        }
    }
    return fields;
}
