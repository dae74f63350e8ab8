#pragma once

#include "core/RowsRead.h"
#include "elements/ElementKey.h"
#include "elements/ElementKinds.h"

#include <QMap>
#include <QString>
#include <QStringList>

class NcDbBlockReference;
class NcDbObjectId;
class NcGePoint3d;
namespace sql {
class Result;
}

// One monitoring element as the module holds it between its row in the
// family's element table and its block reference in the position drawing.
// A plain value: copy it, change it, then write it to the database and to the
// block. Maps order their keys by UTF-16 code units (case-sensitive).
class ElementRecord
{
public:
    int kind = NoElementKind;
    QString blockName;
    QMap<QString, QString> attributes;         // tag -> text
    QMap<QString, QString> dynProperties;      // property name -> value text
    QMap<QString, QStringList> allowedValues;  // property name -> its fixed list, default first
    QMap<QString, int> stateColors;            // state id -> host colour index
    double x = 0, y = 0, z = 0;
    double h = 0;
    double e = 0;        // thermal stabilisers only
    int catalogId = -1;  // thermal stabiliser catalogue; -1 none
    double blockRotation = 0;
    double scale = 1.0;
    int colorIndex = 0;
    QString stateId;
    QString layer;
    int positionId = -1;
    // The version of the element's row this record was read with (from the
    // row, or from the block that keeps it); -1 unknown.
    qint64 rowVersion = -1;

    // No constructor reads the database: the states' colours a record tells
    // states by are read apart (readStateColors, a read that may be refused)
    // and given to it.

    // A record without kind (9999): empty maps, colour 0, no state, no state colours.
    ElementRecord();
    // A record of a kind with the kind's defaults, colour 5, state "exist";
    // no state colours (setState then gives colour 5).
    explicit ElementRecord(int kind);
    // The same with the state colours read.
    ElementRecord(int kind, const QMap<QString, int>& stateColors);

    // The element drawn by a block reference of the working drawing, its state
    // told by the block's colour among the state colours; a record of kind 9999
    // when the reference is no element block.
    static ElementRecord fromBlockReference(const NcDbObjectId& referenceId, const QMap<QString, int>& stateColors);
    // The same reading the state colours first; read refused, none are held
    // and every block tells state "exist". For checks of one block only: a
    // command reads the colours with readStateColors and stops when refused.
    static ElementRecord fromBlockReference(const NcDbObjectId& referenceId);
    // Only what tells the element apart: kind, block name, layer, insertion point and
    // attributes (the kind's defaults where the block lacks one). No dynamic properties,
    // colour, state or row version: a check of every block against the rows reads no more.
    static ElementRecord identityFromBlockReference(const NcDbObjectId& referenceId);

    // Gives the record a kind with its defaults; entries already held keep
    // their values, the state colours held too.
    void setKind(int newKind);
    // Switches to another kind keeping what both kinds have. False, with the
    // record unchanged, when the record holds an attribute the new kind lacks.
    bool changeKind(int newKind);
    // Adds the defaults of the record's kind where a key is still missing.
    void initKindDefaults();
    // The colours of the states (state id -> host colour index), or why they could not be read.
    static RowsRead<QMap<QString, int>> readStateColors();

    // Change an existing key only; false when the key is not there.
    bool setAttribute(const QString& tag, const QString& text);
    bool setDynProperty(const QString& name, const QString& value);
    bool hasAttribute(const QString& tag) const { return attributes.contains(tag); }
    bool hasDynProperty(const QString& name) const { return dynProperties.contains(name); }
    // Sets the state and its colour (5 for a state without colour); always true.
    bool setState(const QString& state);

    NcGePoint3d insertionPoint() const;

    // The element id held in the attribute "element_id", parsed strictly; false
    // when the attribute holds no integer (a new element, or anything else).
    bool elementId(int* id) const;
    // The element the record draws: its kind's element table and the id of
    // "element_id"; no key (invalid) for a kind without a table or an
    // attribute that holds no integer.
    ElementKey key() const;

    // Database rows: the family's element table and props table.
    bool loadFromDb(int elementId);
    // Takes one row of elementsql::load or elementsql::loadOfPosition.
    void loadFromRow(const sql::Result& result, int row);
    // Inserts the element for the current position; returns the new id, or -1
    // with error set to the server's message.
    int insertIntoDb(double height, QString* error = nullptr);
    int insertTsgIntoDb(double height, double eValue, int catalog, QString* error = nullptr);
    // The same statements, printed lines and result for a given position.
    int insertTsgIntoDbForPosition(double height, double eValue, int catalog, int position, QString* error = nullptr);
    int insertIntoDbForPosition(double height, int position, QString* error = nullptr);
    // True when the element row was updated and its props row written.
    bool updateInDb(QString* error = nullptr);
    bool updateInDbWithPosition(QString* error = nullptr);

    // "name:value|..." in ascending name order.
    QString dynPropsText() const;
    // Applies a props text; false at the first name the record lacks (the
    // parts before it stay applied).
    bool parseDynProps(const QString& text);

    // The absolute angle of the element's symbol: "Угол1" plus the block
    // rotation, brought below 2π once; the block rotation without "Угол1".
    double markerRotation() const;

private:
    struct NoStateColors {};
    explicit ElementRecord(NoStateColors);
    static ElementRecord readBlockReference(const NcDbObjectId& referenceId, const QMap<QString, int>* stateColors,
                                            bool identityOnly = false);
    // Sets the attributes the record holds from those of the reference.
    void readAttributes(const NcDbBlockReference* reference);
};

// The text of an element id as it goes into the attribute "element_id".
QString elementIdText(int id);
// A strict decimal parse: optional blanks around, an optional sign, digits,
// within 32 bits. Anything else fails.
bool parseElementIdText(const QString& text, int* id);
