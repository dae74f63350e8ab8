#pragma once

#include "kinds/dm/DMImportTemplate.h"
#include "measures/MeasureLineReader.h"

// The column template of GGS measurement files: the deformation-mark layout
// with the level in place of the elevation ("Имя;Дата;Уровень ГВ;SN прибора"
// for template 0). A line with an empty date cell takes the date of the last
// dated line; a date cell that no format reads gives the line no date.
class GGSImportTemplate : public DMImportTemplate, public MeasureLineReader
{
public:
    explicit GGSImportTemplate(int index = 0);

    bool parseRow(const QStringList& fields);

    bool isHeader(const QStringList& cells) const override { return isHeaderRow(cells); }
    bool readLine(const QStringList& cells) override { return parseRow(cells); }
    QString lineName() const override { return nameText; }
    QString lineSerial() const override { return serialText; }
    QDateTime lineDateTime() const override { return parsedDateTime; }
    QStringList lineValues() const override { return {valueText}; }

private:
    QDateTime m_lastDated;
};
