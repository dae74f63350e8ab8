#pragma once

#include "nrxdbgate/NcDbObjectId.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// The model-space element blocks of some definitions by the text of one
// attribute, read in one walk. find() answers as findElementBlock would at the
// time of the call for blocks that existed when the index was built, and for
// those added since: the first reference in model-space order that is not
// erased since.
class ElementBlockIndex
{
public:
    ElementBlockIndex(const QStringList& blockDefs, const QString& tag);
    NcDbObjectId find(const QString& blockDef, const QString& value) const;
    // The block of the first of the definitions, in their order, that has one.
    NcDbObjectId find(const QStringList& blockDefs, const QString& value) const;
    // A reference appended to model space after the walk, whose attribute holds value.
    void add(const QString& blockDef, const QString& value, const NcDbObjectId& id);
    // Every block of the definitions that is not erased, with its attribute's text, in no
    // particular order.
    std::vector<std::pair<QString, NcDbObjectId>> blocksOf(const QStringList& blockDefs) const;

private:
    struct Block {
        QString def;
        NcDbObjectId id;
    };
    // By the attribute's text, in model-space order.
    QHash<QString, std::vector<Block>> m_blocks;
};
