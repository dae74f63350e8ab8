#pragma once

#include "core/RowsRead.h"
#include "measures/InspectionRecord.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <initializer_list>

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

// The spec of the table "<code>_inspection" of the elements "<code>_elements"
// in the shared shape: the load selects inspect_id and `loadColumns` by the
// id (%1, or $1 when ids go as parameters); the insert and update name their
// columns and take the values' placeholders (`values`: "%1,%2, %3 …"); the
// update's last placeholder, after the values, is the sheet id.
InspectionTableSpec inspectionTableSpec(const QString& code, const QString& loadColumns, const QString& insertColumns,
                                        const QString& updateColumns, const QString& values, bool idsAsParameters);
// The same for a kind whose load, insert and update name the same `columns`
// ("element_id,cycle_id,…"), the values taking "%1,%2,…" in their order.
InspectionTableSpec inspectionTableSpec(const QString& code, const QString& columns);

// How the statements of a kind older than the shared record say what they
// say: its load query, element name, cycle and delete statements take their
// ids as $1, $2 parameters instead of in the text; its cycle query lists the
// sheets by id; its cycle search keeps the record's id when the cycle holds
// several sheets; its update and delete refuse a record without an id (no
// statement runs).
struct InspectionStatementStyle
{
    bool idsAsParameters = false;
    bool cycleSheetsById = false;
    bool keepIdWithSeveralSheets = false;
    bool refuseWithoutId = false;
};

// "Ведомость обследования не прочитана из базы данных: <why>.", why naming
// who holds the table; the caller adds what happens now.
QString sheetUnreadText(const QString& why);
// "Имя элемента не прочитано из базы данных: <why>."
QString elementNameUnreadText(const QString& why);
// A refusal's text with what follows for a sheet editor that is not opened:
// "<unread> Окно ведомости не открыто, ничего не изменено."
QString sheetNotOpenedText(const QString& unread);

// An inspection sheet record whose statements come from its table spec: the
// record of every kind. The kind keeps its own fields, reads them from the
// load's columns after inspect_id, element_id and cycle_id, and gives them for
// the statements.
class KindInspectionRecord : public InspectionRecord
{
public:
    explicit KindInspectionRecord(const InspectionTableSpec& spec,
                                  const InspectionStatementStyle& style = InspectionStatementStyle());
    virtual ~KindInspectionRecord();

    // The sheet of that id: true when exactly one row has it (the record then
    // holds it and its element's name), false when none has (the record
    // unchanged); refused, the record is unchanged and the refusal says why,
    // naming who holds the table.
    RowsRead<bool> read(int inspectId);
    // The element's name (empty without a row); refused, the name is unchanged.
    RowsRead<ReadDone> loadElementName(int elementId);
    // True when the element has a sheet in that cycle (the lowest such sheet
    // id becomes the record's id), false when it has none; refused, the id is
    // unchanged and the refusal says why, naming who holds the table.
    RowsRead<bool> findInCycle(int cycleId);
    // The writes of the sheet's row. Refused, each returns false, leaves the
    // record as it was and says why in `refusal` in the system's words (who
    // holds the table when the wait for it ran out, never the server's text);
    // a kind that refuses a record without an id runs nothing then and leaves
    // `refusal` as it was.
    // Stores a new row; its id becomes the record's.
    [[nodiscard]] bool insert(QString* refusal);
    [[nodiscard]] bool update(QString* refusal);
    // Deletes the row; the record keeps its values and id.
    [[nodiscard]] bool remove(QString* refusal);

    QString insertSql() const;
    QString updateSql() const;
    // The update's columns and their values (statementValues, a parameter
    // given as its literal), in order.
    QStringList updateColumns() const;
    QStringList literalValues() const;
    // Writes only these columns of the stored row (see LoadedRow); true, and
    // nothing run, when there are none. Refused as the writes above.
    [[nodiscard]] bool updateChanged(const QList<QPair<QString, QString>>& changes, QString* refusal);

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
    // The $1, $2 … values of the insert and update of a kind whose statements
    // leave texts to parameters; none for the others.
    virtual QVector<QVariant> statementParams() const { return {}; }
    // Reads int columns from `first` on into the fields, in order.
    static void readInts(const sql::Result& row, int first, std::initializer_list<int*> fields);
    // The fields as statement values: each as it is, or 1 for any non-zero with `asFlags`.
    static QStringList intValues(std::initializer_list<int> fields, bool asFlags);
    // A text as a statement literal (quotes included).
    static QString textLiteral(const QString& text);
    // A number as the statements send it: '1.5000' (in full when it has more
    // digits); a missing one (infinity) NULL.
    static QString numberLiteral(double value);

private:
    QString fill(const QString& statement, const QStringList& values) const;
    // The mark of the nth id in a statement run by runWithIds: %n, or $n by the kind's style.
    QString idMark(int n) const;
    // Runs a statement of ids: in the text (%1, %2) or as parameters by the kind's style.
    sql::Result runWithIds(const QString& statement, const QVector<QVariant>& ids) const;
    // The same for a read, which inside a transaction runs in a savepoint of
    // its own: refused, who holds the table can still be asked.
    sql::Result readWithIds(const QString& statement, const QVector<QVariant>& ids) const;
    sql::Result runStatement(const QString& statement) const;

    InspectionTableSpec m_spec;
    InspectionStatementStyle m_style;
};
