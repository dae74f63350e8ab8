#pragma once

#include "measures/FileDateCache.h"
#include <QDateTime>
#include <QString>
#include <QStringList>

// Where a datum stands in the lines of a measurement file (RP, TSG, TSS):
// its header caption, its accepted date or time formats (alternatives joined
// by ";;") and its field index, -1 when the file has no such column.
struct CsvColumnSlot
{
    QString caption;
    QString formats;
    int column = -1;
};

// The column template of a measurement file: recognises header lines and reads
// a data line into the texts of its name, serial and two values and into the
// date-time of the measurement. One template reads one file, line after line;
// the parsed date-time carries over to a line whose date field is empty.
// The values are read with measurenumber (MeasureNumber.h), the one rule of
// file cells and edited cells.
class CsvColumnTemplate
{
public:
    CsvColumnTemplate() = default;

    // The slots, in this order.
    CsvColumnSlot name, date, time, serial, dateTime, value1, value2;
    int templateIndex = 0;
    // A line needs at least lastIndex + 1 fields to be read.
    int lastIndex = 0;
    bool combinedDateTime = false;

    // Texts of the line parsed last.
    QString nameText, dateText, timeText, dateTimeText, serialText, value1Text, value2Text;
    // Date-time of the line parsed last; invalid before the first date and for
    // a line whose date text fits no format.
    QDateTime parsedDateTime;

    // True for a header line: the fields of the template's columns, trimmed,
    // equal their captions. Only a template with columns has header lines, and
    // a column past the end of the line makes it no header.
    bool isHeaderRow(const QStringList& fields) const;
    // Reads one data line; false (nothing changed) when the line is too short
    // or the template has no columns. A column past the end reads as empty.
    bool parseRow(const QStringList& fields);
    // The two values of the line parsed last; +infinity when a text holds no number.
    double value1Number() const;
    double value2Number() const;
    // Whether the line parsed last has a date text that is no date; its field
    // index and text then.
    bool unreadDate(int* column, QString* text) const;

private:
    FileDateCache m_dateCache;
    static QString field(const QStringList& fields, const CsvColumnSlot& slot);
    bool hasColumns() const { return name.column >= 0; }
};

// Whether a line whose date (or date-time) cell is that text gave no date
// although the cell is not blank; the slot's field index and the text then.
bool isUnreadDate(const QDateTime& parsed, const CsvColumnSlot& slot, const QString& cell, int* column, QString* text);

// The default column sets of template index 0 ("По умолчанию(*.csv)"):
// "Имя;Дата;<value 1>;<value 2>;SN прибора". Any other index gives a
// template without columns.
CsvColumnTemplate RPImportTemplate(int templateIndex);
CsvColumnTemplate TSGImportTemplate(int templateIndex);
CsvColumnTemplate TSSImportTemplate(int templateIndex);
