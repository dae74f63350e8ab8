#pragma once

#include "measures/FileDateCache.h"
#include <QDateTime>
#include <QString>
#include <QStringList>

class TSMeasure;

// One of the three logger file formats of thermometric wells: where the fixed
// columns stand, which captions make a header row and which date and time
// patterns are accepted. A header row opens a block and carries the depths;
// each data row under it is one measurement with the temperatures in the same
// cells. The parsed texts and the date-time carry over from row to row.
class TSImportTemplate
{
public:
    struct Slot
    {
        QString caption;
        QString formats;  // alternatives joined by ";;"
        int column = -1;  // -1: the format has no such column
    };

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
    // split at the separator's first character (TSMeasure::parseSeries codes).
    int readSeries(TSMeasure& measure, const QString& headerLine, const QString& dataLine,
                   const QString& separator) const;

    const QString& name() const { return nameText; }
    const QString& serial() const { return serialText; }
    const QString& airTemperature() const { return airTemperatureText; }
    const QDateTime& dateTime() const { return parsedDateTime; }
    int firstDepth() const { return firstDepthColumn; }
    int trailing() const { return trailingColumns; }

    Slot nameSlot, dateSlot, timeSlot, serialSlot, dateTimeSlot, airTemperatureSlot;
    int firstDepthColumn = -1;
    int trailingColumns = 0;
    int minimumLastIndex = 0;
    bool combinedDateTime = false;

    QString nameText, dateText, timeText, dateTimeText, serialText, airTemperatureText;
    QDateTime parsedDateTime;  // unset until a row gives a date; only ever overwritten

private:
    FileDateCache m_dateCache;
    static QString cell(const QStringList& cells, const Slot& slot);
    void takeDate(const QString& text);
    void takeTime(const QString& text);
};
