#pragma once

#include "measures/CsvColumnTemplate.h"
#include "measures/FileDateCache.h"
#include "measures/MeasureLineReader.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class TSMeasure;

// One of the three logger file formats of thermometric wells: where the fixed
// columns stand, which captions make a header row and which date and time
// patterns are accepted. A header row opens a block and carries the depths;
// each data row under it is one measurement with the temperatures in the same
// cells. The parsed texts and the date-time carry over from row to row.
// As the import's line reader it keeps the last header line and puts the air
// temperature (0 when it does not read) and the series into the record.
class TSImportTemplate : public MeasureLineReader
{
public:
    // A column the format has not stands at -1.
    using Slot = CsvColumnSlot;

    static constexpr int kFormatCount = 3;
    static constexpr int kDefaultFormat = 2;
    // The names of the formats by index (format list and file-dialog filters).
    static QStringList templateNames();

    explicit TSImportTemplate(int formatIndex = kDefaultFormat);

    // True when the line, split at the separator, names the fixed columns with
    // this format's captions (exact, case-sensitive); depth cells are not looked at.
    bool isHeaderRow(const QString& line, const QString& separator) const;
    // Takes the fixed fields of a data row; false (nothing changed) when it has
    // too few cells. A date or time matching no pattern keeps the previous one.
    bool parseRow(const QStringList& cells);
    // Reads the series of a data row into the record: both lines trimmed and
    // split at the separator's first character (tsseries::read codes).
    int readSeries(TSMeasure& measure, const QString& headerLine, const QString& dataLine,
                   const QString& separator) const;

    void takeLine(const QString& line, const QString& separator) override;
    bool isHeader(const QStringList& cells) const override;
    bool readLine(const QStringList& cells) override { return parseRow(cells); }
    QString lineName() const override { return nameText; }
    QString lineSerial() const override { return serialText; }
    QDateTime lineDateTime() const override { return parsedDateTime; }
    QStringList lineValues() const override { return {airTemperatureText}; }
    // A series that does not read leaves the record without data.
    void fillValues(KindMeasure& record) const override;
    QString headerFault() const override { return m_depthFault; }

    const QString& name() const { return nameText; }
    const QString& serial() const { return serialText; }
    const QString& airTemperature() const { return airTemperatureText; }
    const QDateTime& dateTime() const { return parsedDateTime; }

    Slot nameSlot, dateSlot, timeSlot, serialSlot, dateTimeSlot, airTemperatureSlot;
    int firstDepthColumn = -1;
    int trailingColumns = 0;
    int minimumLastIndex = 0;
    bool combinedDateTime = false;

    QString nameText, dateText, timeText, dateTimeText, serialText, airTemperatureText;
    QDateTime parsedDateTime;  // unset until a row gives a date; only ever overwritten

private:
    FileDateCache m_dateCache;
    QString m_lastDateText, m_lastTimeText;
    QDateTime m_lastDateTime;
    QString m_line;
    QString m_separator;
    mutable QString m_headerLine;
    mutable QVector<double> m_depths;
    mutable int m_depthCode = -1;
    mutable QString m_depthFault;
    static QString cell(const QStringList& cells, const Slot& slot);
    // The character the series cells are split at.
    static QChar seriesSeparator(const QString& separator);
    void takeDate(const QString& text);
    void takeTime(const QString& text);
};
