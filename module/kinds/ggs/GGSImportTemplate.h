#pragma once

#include "kinds/dm/DMImportTemplate.h"

// The column template of GGS measurement files: the deformation-mark layout
// with the level in place of the elevation ("Имя;Дата;Уровень ГВ;SN прибора"
// for template 0). A line with an empty date cell takes the date of the last
// dated line; a date cell that no format reads gives the line no date.
class GGSImportTemplate : public DMImportTemplate
{
public:
    explicit GGSImportTemplate(int index = 0);

    bool parseRow(const QStringList& fields) override;

private:
    QDateTime m_lastDated;
};
