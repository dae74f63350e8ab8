#pragma once

#include "measures/CsvColumnTemplate.h"
#include "measures/FileDateCache.h"
#include "measures/MeasureLineReader.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// The column template of DM measurement files: where each column stands, which
// captions make a header line and which date formats are accepted. Template 0
// is the default layout "Имя;Дата;Отметка;SN прибора".
class DMImportTemplate : public MeasureLineReader
{
public:
    using Slot = CsvColumnSlot;

    explicit DMImportTemplate(int index = 0);

    Slot name, date, time, serial, dateTime, value;
    int minimalLastField = 0;
    bool combinedDateTime = false;

    // Texts of the last parsed line.
    QString nameText, dateText, timeText, dateTimeText, serialText, valueText;
    // Date and time of the last parsed line; null when its date matched no format.
    QDateTime parsedDateTime;

    // True for a header line: the trimmed name, date (or combined) and serial
    // fields equal their captions exactly (the value caption is not compared).
    bool isHeaderRow(const QStringList& fields) const;
    // Reads one data line; false (nothing changed) when it has too few fields.
    virtual bool parseRow(const QStringList& fields);

    bool isHeader(const QStringList& cells) const override { return isHeaderRow(cells); }
    bool readLine(const QStringList& cells) override { return parseRow(cells); }
    QString lineName() const override { return nameText; }
    QString lineSerial() const override { return serialText; }
    QDateTime lineDateTime() const override { return parsedDateTime; }
    QStringList lineValues() const override { return {valueText}; }
    bool unreadDate(int* column, QString* text) const override;

private:
    // Reads dateText and timeText into parsedDateTime (which starts invalid).
    void readDateAndTime();

    FileDateCache m_dateCache;
    std::optional<QString> m_lastDateText;
    QString m_lastTimeText;
    QDateTime m_lastDateTime;
    QString field(const QStringList& fields, const Slot& slot) const;
};
