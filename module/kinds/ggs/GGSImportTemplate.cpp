/*
 * Reads level files with the deformation-mark parser, then fills in dates left blank.
 */
#include "kinds/ggs/GGSImportTemplate.h"

GGSImportTemplate::GGSImportTemplate(int index) : DMImportTemplate(index)
{
    if (index == 0)
        value.caption = QStringLiteral("Уровень ГВ");
}

bool GGSImportTemplate::parseRow(const QStringList& fields)
{
    if (!DMImportTemplate::parseRow(fields))
        return false;
    const QString cell = combinedDateTime ? dateTimeText : dateText;
    // Lines must be parsed in file order, as only a valid date updates the remembered one; blank
    // cells before the first dated line stay undated.
    if (parsedDateTime.isValid())
        m_lastDated = parsedDateTime;
    else if (cell.trimmed().isEmpty())
        parsedDateTime = m_lastDated;
    return true;
}
