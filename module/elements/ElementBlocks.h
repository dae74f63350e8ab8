#pragma once

#include "elements/ElementKey.h"
#include "nrxdbgate/NcDbObjectId.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <string>
#include <vector>

class ElementRecord;

// Element block references in the working drawing: an element is one
// reference in model space to its kind's dynamic block definition, on the
// element's layer, coloured by its state, carrying the element's attributes
// and dynamic properties.

// Inserts a new reference for the record. False (with a message) when the
// record's block definition is not in the drawing; callers load missing
// definitions first with ensureElementBlockDefs. The record gains an empty
// text under every attribute tag of the block it lacked.
bool insertElementBlock(ElementRecord& record);
// Writes records' dynamic-property values into references as writeDynamicProperties does, with
// each definition's property names, types and fixed lists read once rather than for every
// reference. Valid while the drawing's block definitions stay as they are.
class DynamicPropertyWriter
{
public:
    DynamicPropertyWriter();
    ~DynamicPropertyWriter();
    Q_DISABLE_COPY(DynamicPropertyWriter)
    // True when a property written now reads another text than before.
    bool write(const NcDbObjectId& referenceId, const ElementRecord& record);

private:
    struct Definitions;
    std::unique_ptr<Definitions> m_definitions;
};

// Inserts the blocks of one run (a synchronisation drawing thousands of marks) as insertElementBlock
// does, with the element layers made sure of and each definition, its attribute definitions and
// each layer looked up once for the run rather than for every block. Valid while the drawing's
// layers (and whether they are locked) and block definitions stay as they are.
class ElementBlockInserter
{
public:
    ElementBlockInserter();
    ~ElementBlockInserter();
    Q_DISABLE_COPY(ElementBlockInserter)
    // insertElementBlock; made, when given, receives the new reference's id.
    bool insert(ElementRecord& record, NcDbObjectId* made = nullptr);
    // replaceElementBlock.
    bool replace(const NcDbObjectId& referenceId, ElementRecord& record, NcDbObjectId* made = nullptr);

private:
    struct Definition;
    struct Layer;
    const Definition& definition(const QString& blockName);
    const Layer& layer(const QString& name);

    bool m_layersEnsured = false;
    NcDbObjectId m_modelSpace;
    QHash<QString, std::shared_ptr<Definition>> m_definitions;
    QHash<QString, std::shared_ptr<Layer>> m_layers;
    DynamicPropertyWriter m_properties;
    std::wstring m_text;
};
// Writes the record into an existing reference: point, colour, layer, the
// texts of the attributes it has tags for, scale, rotation and dynamic
// properties. False when the id does not open as a block reference.
bool updateElementBlock(const NcDbObjectId& referenceId, const ElementRecord& record);

// What updating a reference did to what a record read from it holds.
enum class BlockUpdate { NotOpened, Unchanged, Changed };

// Updates the references of one run as updateElementBlock does, each definition's dynamic
// properties read once for the run (DynamicPropertyWriter), and tells whether the reference
// now reads otherwise than before (its point, turn, scale, colour, row version, attribute
// texts or dynamic-property texts) from the values it met while writing, without reading
// the reference again.
class ElementBlockUpdater
{
public:
    BlockUpdate update(const NcDbObjectId& referenceId, const ElementRecord& record);

private:
    DynamicPropertyWriter m_properties;
    // The attributes of the reference being updated: tag, text before, text after.
    struct AttributeTexts {
        std::wstring tag, before, after;
    };
    std::vector<AttributeTexts> m_attributes;
};

// Erases the reference and inserts a new one for the record, keeping the old
// reference's scale and rotation (written into the record). Find the new
// reference with findElementBlock.
bool replaceElementBlock(const NcDbObjectId& referenceId, ElementRecord& record);
// The first model-space reference of the named (dynamic) block whose
// attribute of that tag holds exactly that text; the null id when none.
NcDbObjectId findElementBlock(const QString& blockName, const QString& tag, const QString& value);
// The element's block: the first model-space reference of a definition of
// the kinds whose rows live in the key's table (in kind order) whose
// "element_id" holds the key's id; the null id when none. A block of another
// kind with the same id is never it.
NcDbObjectId findElementBlock(const ElementKey& key);
// The block definitions of the kinds whose rows live in that element table, in kind order.
QStringList elementBlockDefNamesOfTable(const QString& table);

// True when the working drawing holds the named block definition.
bool hasBlockDefinition(const QString& name);
// Loads every missing element block definition from the block drawings beside
// the module. False only when the working drawing's block table cannot be read.
bool ensureElementBlockDefs();
// Copies the named block definitions of a drawing file into the working
// drawing, replacing definitions of the same names.
bool importBlockDefsFromDwg(const QString& path);
// The element block definitions in the order they are looked for.
QStringList elementBlockDefNames();
// Where the block drawing of a kind code lives.
QString blockDrawingPath(const QString& kindCode);

// The seven element layers, created with colour 7 when missing.
QStringList elementLayerNames();
void ensureElementLayers();
// A layer of that colour (white by default), created when missing.
void ensureLayer(const QString& name, int colorIndex = 7);

bool applyBlockScaleAndRotation(const NcDbObjectId& referenceId, const ElementRecord& record);
void writeDynamicProperties(const NcDbObjectId& referenceId, const ElementRecord& record);

// Masks the visible attributes of every model-space block reference: turns them
// into multi-line attributes with a background and moves top- and bottom-
// attached ones 0.4 block units off their base line along the UCS Y axis.
void maskAttributes();
