#pragma once

#include "nrxdbgate/NrxDbGate.h"

#include <QString>
#include <QStringList>
#include <memory>

class ElementRecord;

// A drawing of the test's own made the working drawing for the test's life.
class WorkingDrawing
{
public:
    WorkingDrawing();
    ~WorkingDrawing();
    NcDbDatabase* db() const { return m_db.get(); }

private:
    std::unique_ptr<NcDbDatabase> m_db;
};

// Adds a dynamic block definition made from a kind's defaults: an attribute
// definition per default attribute ("element_id" invisible), a constant one,
// one named "extra" that the record lacks, and a dynamic property per default
// property (numbers real, the flip list 16-bit integers, the leader list texts).
NcDbObjectId addKindBlockDef(NcDbDatabase* db, int kind, const QString& name = QString());
// Definitions for every kind that has a block.
void addAllKindBlockDefs(NcDbDatabase* db);
// A plain block with one attribute "element_id" and no dynamic properties.
NcDbObjectId addPlainBlockDef(NcDbDatabase* db, const QString& name);
// A reference to a block in model space at a point; returns its id.
NcDbObjectId addReference(NcDbDatabase* db, const QString& blockName, const NcGePoint3d& at, bool withAttributes = true);

// Model-space block references in drawing order.
std::vector<NcDbObjectId> modelSpaceReferences(NcDbDatabase* db);
QString attributeText(const NcDbObjectId& referenceId, const QString& tag);
QString dynamicValueText(const NcDbObjectId& referenceId, const QString& name);
QString layerOf(const NcDbObjectId& entityId);
bool hasBlockDef(NcDbDatabase* db, const QString& name);
