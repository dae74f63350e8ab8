#pragma once

#include "measures/BaseMeasure.h"
#include "core/MeasureNumber.h"

#include <QString>
#include <QStringList>
#include <QVector>

// What tells one kind's measurement table from another's: the three names of
// the base, the value columns (in table order, between the date and the
// performer) and the kind's own text of the row query.
struct MeasureTableSpec : MeasureTableNames
{
    QStringList valueColumns;
    // "select element_id, cycle_id,device_id, date , <values>, performer_id from … where …=%1"
    QString loadQuery;
    // The unit of each value's file column (core/MeasureNumber.h); a
    // value without one is read as written.
    QVector<measurenumber::Unit> valueUnits = {};
    // How many leading values a row must have to be written; the others may
    // be missing (stored as NULL) while at least one is there. -1: all.
    int requiredValues = -1;
};

// A measurement record whose statements are built from its table spec: the
// record of every kind with one or more real values. The kind keeps its
// values in its own named fields and gives them through value/setValue.
class KindMeasure : public BaseMeasure
{
public:
    // The spec is the kind's own, living as long as the program: the records
    // keep a reference to it.
    explicit KindMeasure(const MeasureTableSpec& spec);
    KindMeasure(const MeasureTableSpec& spec, const MeasureLookupSet& lookups);
    KindMeasure(const MeasureTableSpec& spec, const SharedLookupSet& lookups);
    // Takes the lists ready-made, in the order elements, devices, performers, cycles.
    KindMeasure(const MeasureTableSpec& spec, const LookupList& elements, const LookupList& devices,
                const LookupList& performers, const LookupList& cycles);

    // The row of that id, as BaseMeasure::read says. A NULL value reads as
    // none (infinity).
    RowsRead<bool> read(int measId) override;
    // "INSERT INTO t (element_id,cycle_id,device_id,date,<values>,performer_id) VALUES (…) RETURNING id",
    // or empty (valid false) while an id is -1; empty as well while the record
    // has no writable values.
    QString insertSql() override;
    bool insertsRow() override;
    // "UPDATE t SET (…) = (…) WHERE id=<measId>"; empty while the record has no writable values.
    QString updateSql(int measId) override;
    // The same for a stored row corrected in an edit dialog: a cycle, device or
    // performer the record has not got (a stored NULL reads as -1) and a value
    // it has not got (not finite) are written as NULL, so the row keeps having none.
    QString updateKeepingNullsSql(int measId) const;
    // The values of updateKeepingNullsSql one by one, in rowColumns' order.
    QStringList rowValuesKeepingNulls() const;

    int valueCount() const { return spec().valueColumns.size(); }
    virtual double value(int index) const = 0;
    virtual void setValue(int index, double value) = 0;
    // A value as the statements write it; by default measureValueText.
    virtual QString valueText(int index) const;
    // A value as the row query gives it, NULL as a null text; by default a
    // number, NULL (or unreadable) none: infinity, never 0.
    virtual void setValueText(int index, const QString& text);
    // True when every value is set (finite).
    bool hasValues() const;
    // True when the values a row must have are set (see requiredValues) and
    // at least one is: a row that may be written, its missing values as NULL.
    bool hasRequiredValues() const;
    // By default hasRequiredValues: a row without them is never sent.
    bool hasWritableValues() const override { return hasRequiredValues(); }
    // The unit of a value's file column.
    measurenumber::Unit valueUnit(int index) const
    {
        return spec().valueUnits.value(index, measurenumber::Unit::AsWritten);
    }

    // The spec the record was made with (its table names are the base's).
    const MeasureTableSpec& spec() const { return static_cast<const MeasureTableSpec&>(tableNames()); }

    QString rowColumns() const override;
    QString rowValues() const override;

private:
    QString valuesText(bool unsetAsNull) const;
    QString updateStatement(int measId, bool unsetAsNull) const;
};

// A value as the statements write it: a point, no grouping, the value's own decimals (its
// shortest text, as it was read), never fewer than 4 (padded with zeros). Nothing is rounded off:
// a reading levelled to 0.01 mm keeps its fifth decimal in metres.
QString measureValueText(double value);
// The value as it is stored: read back from measureValueText (a value that is not finite as it is).
double storedMeasureValue(double value);
