#pragma once

#include "measures/KindMeasure.h"
#include "core/MeasureNumber.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <limits>

// One kind's reading of measurement file lines for the import dialog: which
// line is a header, and the name, serial, date-time and value cells of a data
// line. Each kind puts its column template behind it.
class MeasureLineReader
{
public:
    virtual ~MeasureLineReader() = default;

    // The whole line, before its cells are looked at, and the separator that
    // splits it: for a reading that needs more than the cells.
    virtual void takeLine(const QString& line, const QString& separator)
    {
        Q_UNUSED(line);
        Q_UNUSED(separator);
    }

    virtual bool isHeader(const QStringList& cells) const = 0;
    // Why the header line found last refuses the whole file (a depth that is
    // no one number, its column named); empty when it does not.
    virtual QString headerFault() const { return QString(); }
    // False (a line that gives no row) when the line has too few cells.
    virtual bool readLine(const QStringList& cells) = 0;

    // Cells of the last line read.
    virtual QString lineName() const = 0;
    virtual QString lineSerial() const = 0;
    // Invalid when the line gave no date.
    virtual QDateTime lineDateTime() const = 0;
    // Whether the date cell of the last line read holds a text that is no
    // date (31.02.2024, "завтра"): its field index and text are given then.
    virtual bool unreadDate(int* column, QString* text) const
    {
        Q_UNUSED(column);
        Q_UNUSED(text);
        return false;
    }
    // The value cells in the order of the record's values.
    virtual QStringList lineValues() const = 0;
    // Puts the values of the last line read into the record: each value cell
    // read as a number, a cell without one giving no value; a cell that holds
    // no one whole number refuses the line (the record's valueFault).
    virtual void fillValues(KindMeasure& record) const
    {
        const QStringList values = lineValues();
        for (int v = 0; v < record.valueCount(); ++v) {
            const measurenumber::Cell cell = measurenumber::readCell(values.value(v), record.valueUnit(v));
            record.setValue(v, cell.kind == measurenumber::Cell::Number ? cell.value
                                                                        : std::numeric_limits<double>::infinity());
            if (cell.kind == measurenumber::Cell::Refused && record.valueFault().isEmpty())
                record.setValueFault(QStringLiteral("Неверное число %1").arg(cell.reason));
        }
    }
};
