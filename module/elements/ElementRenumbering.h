#pragma once

#include "nrxdbgate/NcDbObjectId.h"

#include <QString>
#include <QVector>

// VELKA_RENUM: gives a picked element a typed number and moves up by one the
// numbers at or above it of the elements placed before it (smaller ids), in
// the position's rows and in the block attributes alike.

struct RenumberDbItem
{
    int elementId = 0;
    QString prefix;
    int number = 0;
    QString name;
    int digits = 0;     // the digits of the number as the name writes them (leading zeros too)
    QString newName;    // the name after the renumbering (see nameNewNumbers)
};

struct RenumberBlockItem
{
    int elementId = 0;
    QString name;
    NcDbObjectId block;
};

// An element name split before its trailing digits; false when it has none.
// `digits` (when given) receives how many digits the name writes, leading zeros
// included.
bool splitElementName(const QString& name, QString* prefix, int* number, int* digits = nullptr);

class ElementRenumbering
{
public:
    static void run();

    // The picked element's id (0 for none) and its block definition name ("" for none).
    static int pickElementBlock(QString& blockName);
    // The current position's rows of the block's element table, by element id.
    static bool readDatabaseList(QVector<RenumberDbItem>& items, const QString& blockName);
    // The model-space blocks of every kind of that definition's element table, by element id.
    static bool readDrawingList(const QString& blockName, QVector<RenumberBlockItem>& items);
    // The numbering rule: the picked element takes the number; moved back,
    // the elements placed before it at or above the number move up by one;
    // moved forward, the elements numbered after its old number up to the new
    // one move down by one.
    static void renumber(QVector<RenumberDbItem>& items, int pickedId, int number);
    // Fills each item's new name: its prefix and its number written with as
    // many digits as the name that held that number before (ДМ.005 given 3
    // becomes ДМ.003, and ДМ.98 given 100 becomes ДМ.100); a number no name
    // held keeps the item's own width.
    static void nameNewNumbers(QVector<RenumberDbItem>& items);
    // Whether the items' numbers, in number order, run without a gap or a repeat.
    static bool isConsecutive(QVector<RenumberDbItem> items);
    // Writes the rows whose name changes (their new names, see nameNewNumbers)
    // in one transaction, then, once it committed, their blocks. False (with
    // the server's message printed) leaves rows and blocks as they were.
    static bool applyNames(const QVector<RenumberBlockItem>& blocks, QVector<RenumberDbItem>& items);
};
