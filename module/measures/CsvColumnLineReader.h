#pragma once

#include "measures/CsvColumnTemplate.h"
#include "measures/MeasureLineReader.h"

// A column template (RP, TSG, TSS layouts) as the import dialog reads lines:
// the template's header test and line parser, its two value texts in order.
class CsvColumnLineReader : public MeasureLineReader
{
public:
    explicit CsvColumnLineReader(const CsvColumnTemplate& columns) : m_columns(columns) {}

    bool isHeader(const QStringList& cells) const override { return m_columns.isHeaderRow(cells); }
    bool readLine(const QStringList& cells) override { return m_columns.parseRow(cells); }
    QString lineName() const override { return m_columns.nameText; }
    QString lineSerial() const override { return m_columns.serialText; }
    QDateTime lineDateTime() const override { return m_columns.parsedDateTime; }
    QStringList lineValues() const override { return {m_columns.value1Text, m_columns.value2Text}; }
    bool unreadDate(int* column, QString* text) const override
    {
        return m_columns.unreadDate(column, text);
    }

private:
    CsvColumnTemplate m_columns;
};
