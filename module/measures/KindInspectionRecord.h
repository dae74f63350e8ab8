#pragma once

#include "measures/InspectionRecord.h"

#include <QString>
#include <QStringList>

namespace sql { class Result; }

// The statements of one kind's inspection table. The insert and update texts
// take the values of KindInspectionRecord::statementValues in order (texts
// arrive as literals with their quotes); the update's last placeholder is the
// sheet id.
struct InspectionTableSpec
{
    QString table;          // "ggs_inspection"
    QString elementTable;   // "ggs_elements"
    QString loadQuery;      // "select inspect_id,element_id,cycle_id,… where inspect_id = %1"
    QString insertTemplate;
    QString updateTemplate;
};

// An inspection sheet record whose statements come from its table spec: the
// record of every kind. The kind keeps its own fields, reads them from the
// load's columns after inspect_id, element_id and cycle_id, and gives them for
// the statements.
class KindInspectionRecord : public InspectionRecord
{
public:
    explicit KindInspectionRecord(const InspectionTableSpec& spec);
    virtual ~KindInspectionRecord();

    // True when exactly one row has that id; otherwise the record is unchanged.
    bool load(int inspectId);
    // The element's name (empty without a row); false (unchanged) when the query fails.
    bool loadElementName(int elementId);
    // True when the element has a sheet in that cycle; the lowest such sheet
    // id becomes the record's id.
    bool findForCycle(int cycleId);
    // Stores a new row; its id becomes the record's. False (id unchanged) on failure.
    bool insert(QString* error = nullptr);
    bool update(QString* error = nullptr);
    // Deletes the row; the record keeps its values and id.
    bool remove(QString* error = nullptr);

    QString insertSql() const;
    QString updateSql() const;

    const InspectionTableSpec& spec() const { return m_spec; }

    // What every kind's sheet holds: the overall result, a note and the state
    // the sheet gives the element (the project's default state at first).
    int inspectresult = 0;
    QString note;
    QString state_id;

protected:
    // The kind's columns of the load, from `first` on, in the select list's order.
    virtual void readColumns(const sql::Result& row, int first) = 0;
    // The insert's values from %1 on: element id, cycle id, then the kind's fields.
    virtual QStringList statementValues() const = 0;
    // A text as a statement literal (quotes included).
    static QString textLiteral(const QString& text);
    // A number as the statements send it: '1.5000' (in full when it has more digits).
    static QString numberLiteral(double value);

private:
    QString fill(const QString& statement, const QStringList& values) const;

    InspectionTableSpec m_spec;
};
