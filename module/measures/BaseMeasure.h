#pragma once

#include "measures/LookupItem.h"
#include "measures/MeasureLookups.h"

#include <QDateTime>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QVector>

// What a measurement row says when the lookup lists could not be read:
// "Списки … не прочитаны из базы данных: <why>".
QString listsUnreadText(const QString& why);

// The names that tell one kind's measurement table from another's: the
// table, its id column and the table of its elements.
struct MeasureTableNames
{
    QString measTable;
    QString idColumn;
    QString elementTable;
};

// The common part of one measurement row (<kind>_meas): one element measured
// in one cycle with one device by one performer on one date. It resolves the
// raw values of a file line or an edit dialog against its four lookup lists
// and reports what is missing; each kind derives its record from it, adds the
// value fields and builds the statements of its table.
// What every record of one import has alike (the table names, the lookup
// lists, why they could not be read) is not held a record: a record points at
// the table names, which live as long as the program, and shares the lists
// with the other records made from the same set. An import holds a record a
// line; its own fields are those of its line.
class BaseMeasure
{
public:
    // Reads the four lists (four queries) for the current position of the
    // project context; a list whose load fails stays empty, and why is kept
    // in listsUnread. The names must outlive the record.
    explicit BaseMeasure(const MeasureTableNames& table);
    // Takes the lists from the caller and touches no database.
    BaseMeasure(const MeasureTableNames& table, const LookupList& elements, const LookupList& devices,
                const LookupList& performers, const LookupList& cycles);
    // Takes a copy of the set's lists (implicitly shared: no entry copied);
    // no database access.
    BaseMeasure(const MeasureTableNames& table, const MeasureLookupSet& lookups);
    // Shares a set read once (an import's records, one per file line): no
    // database access, nothing copied or parsed per record, and the record
    // holds one pointer to the set.
    BaseMeasure(const MeasureTableNames& table, const SharedLookupSet& lookups);
    // Virtual, so that the cross-kind managers may delete any kind's record
    // through the base.
    virtual ~BaseMeasure();

    BaseMeasure(const BaseMeasure&) = default;
    BaseMeasure& operator=(const BaseMeasure&) = default;

    // Reads the row of that id: true when read, false (record unchanged) when
    // no row has that id; refused, the record is unchanged and the refusal
    // says why, naming who holds the table.
    virtual RowsRead<bool> read(int measId) = 0;
    // The INSERT … RETURNING of the record, or an empty text (and valid false)
    // while the element, device, cycle or performer is missing.
    virtual QString insertSql() = 0;
    // Whether insertSql gives a statement (and valid as it leaves it), without
    // writing one.
    virtual bool insertsRow() { return !insertSql().isEmpty(); }
    // The UPDATE of the row of that id; checks nothing.
    virtual QString updateSql(int measId) = 0;
    // The column list and the row's values exactly as insertSql writes them
    // ("element_id,cycle_id,…" and "12,3,5,'2023-06-01',…"), so that an import
    // may write many rows in one statement; empty where a kind gives neither.
    virtual QString rowColumns() const { return QString(); }
    virtual QString rowValues() const { return QString(); }
    // False while a value the statements need is missing: an import reports
    // such a row as failed without sending it.
    virtual bool hasWritableValues() const { return true; }

    // Loaders: the refusal without a connection or when the query fails
    // (the list, and for cycles the ranges, keep what they held; why is kept
    // in listsUnread). The record then has lists of its own.
    RowsRead<ReadDone> loadElements(bool wholeTable);
    RowsRead<ReadDone> loadCycles();
    RowsRead<ReadDone> loadDevices();
    RowsRead<ReadDone> loadPerformers();
    // Takes the cycle list and rebuilds the ranges from its texts.
    void setCycles(const LookupList& cycleList);

    // Setters: 0, or 7, 8, 9, 11 as MeasureLookupStatus says; 5 for a name
    // looked up in a list that could not be read.
    int setElementByName(const QString& name);
    int setElementById(int id);
    int setCycleByDate(const QDateTime& dateTime);
    int setCycleById(int id);
    int setDeviceBySerial(const QString& serial);
    int setDeviceById(int id);
    int setPerformerById(int id);

    // True when element, device, cycle and performer are all set (kept in valid).
    bool isValid();
    // What is missing, joined with the separator, or "OK" (kept in valid).
    QString validationMessage(const QString& separator);
    // The id of the row of this element and cycle, or -1 (sets exists when found).
    int findExistingMeasureId();
    // Noon of the middle day of the record's cycle (the later of two), or an
    // invalid date-time without a known cycle.
    QDateTime cycleMidDate() const;

    // The lookup lists the record resolves against and their cycles' ranges.
    const MeasureLookupSet& lookups() const { return *m_lookups; }
    const LookupList& elements() const { return m_lookups->elements; }
    const LookupList& cycles() const { return m_lookups->cycles; }
    const LookupList& performers() const { return m_lookups->performers; }
    const LookupList& devices() const { return m_lookups->devices; }
    const QVector<CycleRange>& cycleRanges() const { return m_lookups->cycleRanges; }
    // Why the lookup lists could not be read from the database (the
    // server's refusal in words): a record with it is never valid, and it
    // says this rather than that its element, device or cycle is not found.
    const QString& listsUnread() const { return m_lookups->unread; }

    // Where the chosen device and performer stand in their lists (0 when
    // none is chosen).
    int deviceIndex() const;
    int performerIndex() const;

    const QString& measTable() const { return m_table->measTable; }
    const QString& idColumn() const { return m_table->idColumn; }
    const QString& elementTable() const { return m_table->elementTable; }

    // Why the file's line gave no date (its row, column and text); empty when
    // it gave one or had none.
    const QString& dateFault() const { return fault(&Faults::date); }
    void setDateFault(const QString& text) { setFault(&Faults::date, text); }
    // Why the file's line cannot give a measurement at all (too long, a NUL
    // character, a name longer than any element's); a row with one is never
    // valid and its status shows only this.
    const QString& lineFault() const { return fault(&Faults::line); }
    void setLineFault(const QString& text) { setFault(&Faults::line, text); }
    // Why a value cell of the file's line is no one whole number ("1.234.5",
    // "1e309"); a record with one is not written. Empty when every cell read.
    const QString& valueFault() const { return fault(&Faults::value); }
    void setValueFault(const QString& text) { setFault(&Faults::value, text); }
    // Why an import's check of the row against stored measurements could not
    // read them (a refusal naming who holds what the read waited for); empty
    // when it read them or did not try. Kept with the faults: a row has one
    // only when a pass's read failed.
    const QString& unreadWhy() const { return fault(&Faults::unread); }
    void setUnreadWhy(const QString& why) { setFault(&Faults::unread, why); }

    // The fields are laid out in pairs of ints between the pointers, and the
    // flags last, where a kind's first int may take their padding: an import
    // holds a record a line, and each gap would cost it 4 bytes.
    int positionId;
    int measId = -1;
    int elementId = -1;
    int elementIndex = 0;
    QString elementName;
    int cycleId = -1;
    int cycleIndex = 0;
    QDateTime date;
    int performerId = -1;
    int deviceId = -1;
    QString deviceSerial;

protected:
    const MeasureTableNames& tableNames() const { return *m_table; }

private:
    // The faults of a line: few lines have one, so a record without any
    // holds no texts, only a null pointer.
    struct Faults : QSharedData
    {
        QString date;
        QString line;
        QString value;
        QString unread;
    };
    // The record's faults to change (made on the first one). Kept in the
    // header with the accessors: the file templates fill records without
    // this class's own source (their readers are built alone, for fuzzing).
    Faults& faults()
    {
        if (!m_faults)
            m_faults = new Faults;
        return *m_faults;
    }
    // The fault of a line that has none.
    static const QString& noFault()
    {
        static const QString none;
        return none;
    }
    const QString& fault(QString Faults::*kind) const { return m_faults ? m_faults.constData()->*kind : noFault(); }
    // A record without faults is given its texts only by a fault that is not empty.
    void setFault(QString Faults::*kind, const QString& text)
    {
        if (m_faults || !text.isEmpty())
            faults().*kind = text;
    }
    // The read as it came, its refusal kept in listsUnread (the first one).
    RowsRead<ReadDone> keptUnread(RowsRead<ReadDone> read);
    // Sets cycleId and cycleIndex from the cycle list; false when the id is not there.
    bool takeCycle(int id);

    const MeasureTableNames* m_table;
    SharedLookupSet m_lookups;
    QSharedDataPointer<Faults> m_faults;

public:
    bool exists = false;
    bool valid = false;
};
