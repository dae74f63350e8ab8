#pragma once

#include "nrxdbgate/NcDbObjectId.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <vector>

// The model-space element blocks of some definitions by the text of one
// attribute, read in one walk. find() answers as findElementBlock would at the
// time of the call for blocks that existed when the index was built: the first
// reference in model-space order that is not erased since.
class ElementBlockIndex
{
public:
    ElementBlockIndex(const QStringList& blockDefs, const QString& tag);
    NcDbObjectId find(const QString& blockDef, const QString& value) const;

private:
    QHash<QPair<QString, QString>, std::vector<NcDbObjectId>> m_blocks;
};
