#pragma once

#include <QMap>
#include <QString>
#include <map>

class NcDbDatabase;

// The element rows whose blocks a drawing has held: drawn into it from the
// database, inserted by it, or found in it by a sync. Only such a row that has
// no block in the drawing now was erased from it by a user; any other row
// missing from the drawing was never in it (another engineer's, made after
// the drawing) and is no drawing's to delete. A drawing made before the record
// was kept holds nothing by it: it learns its blocks at its next sync.
//
// Kept in the drawing's custom property "held_elements" (saved with the DXF
// and the stored drawing), per element table as ranges of ids:
// "dm:12-40,45;ts:3".
class HeldElements
{
public:
    // The record of a drawing; of the working drawing when none is given.
    static HeldElements of(NcDbDatabase* drawing = nullptr);
    static HeldElements parse(const QString& text);
    // Ids as ranges apart by a gap, first id to last: reading and writing the
    // record costs what its ranges are, not what its ids are (a drawing of a
    // run of insertions holds one range).
    using Ranges = std::map<int, int>;

    bool has(const QString& table, int id) const;
    void add(const QString& table, int id);
    void remove(const QString& table, int id);

    QString text() const;
    // Writes the record into the drawing (the working one when none is given) when it changed
    // since it was read.
    void save(NcDbDatabase* drawing = nullptr) const;

private:
    QMap<QString, Ranges> m_ids;   // by element table
    QString m_read;
};

// Adds one element to the record of the working drawing (an element inserted by it).
void noteHeldElement(const QString& table, int id);
