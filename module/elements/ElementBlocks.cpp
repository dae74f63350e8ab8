/*
 * Puts element records into the drawing as block references, updates and replaces those
 * references, and prepares the layers and block definitions they rest on. An insertion makes the
 * reference, appends it to model space, gives it attributes, then scale and rotation, and last its
 * dynamic properties, which are written by id once the reference is closed. The inserter and the
 * property writer keep what they read of definitions and layers, so one object serves a run of
 * elements, while the free functions make a fresh one per call. Other functions find a block by an
 * attribute's text, load missing definitions from drawing files and put background masks behind
 * attribute texts.
 */
#include "elements/ElementBlocks.h"

#include "core/HostOutput.h"
#include "core/MapDrawing.h"
#include "core/ProjectContext.h"
#include "core/RowVersion.h"
#include "core/TextNumbers.h"
#include "elements/ElementBlockIndex.h"
#include "elements/ElementKinds.h"
#include "elements/ElementRecord.h"
#include "elements/ResbufText.h"
#include "nrxdbgate/NrxDbGate.h"

#include <cmath>
#include <memory>

namespace {

std::wstring wide(const QString& text) { return text.toStdWString(); }

NcDbDatabase* workingDb() { return ncdbHostApplicationServices()->workingDatabase(); }

// The id of a block definition of the working drawing; null when it is missing.
NcDbObjectId blockDefinitionId(const QString& name)
{
    NcDbDatabase* db = workingDb();
    NcDbBlockTable* table = nullptr;
    if (!db || db->getBlockTable(table, NcDb::kForRead) != Nc::eOk)
        return NcDbObjectId();
    NcDbObjectId id;
    // An empty name is not looked up at all, and a failed lookup leaves the id null whatever the
    // call did to it.
    if (name.isEmpty() || table->getAt(wide(name).c_str(), id) != Nc::eOk)
        id = NcDbObjectId();
    table->close();
    return id;
}

NcDbObjectId modelSpaceId()
{
    NcDbDatabase* db = workingDb();
    return db ? db->modelSpaceId() : NcDbObjectId();
}

// Colour and layer of the reference and its attributes; refused values are skipped.
void applyColorAndLayer(NcDbBlockReference* ref, const ElementRecord& record)
{
    ref->setColorIndex(record.colorIndex, true);
    ref->setLayer(wide(record.layer).c_str(), true, false);
}

// The name of the (dynamic) definition a reference draws; "" when it cannot be read.
QString dynamicBlockName(const NcDbObjectId& referenceId)
{
    const NcDbDynBlockReference dyn(referenceId);
    NcDbObjectPointer<NcDbBlockTableRecord> def(dyn.dynamicBlockTableRecord(), NcDb::kForRead);
    return def ? QString::fromStdWString(def->getName()) : QString();
}

qlonglong parseInteger(const QString& text)
{
    // Text that is not a whole number counts as 0: " 12 " gives 12, while "1.5" and an empty text
    // give 0.
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// The record's text as a value of the property's type; a null variant for other types.
NcDbEvalVariant typedValue(short type, const QString& text)
{
    switch (type) {
    case NcDb::kDynText: return NcDbEvalVariant(wide(text).c_str());
    case NcDb::kDynReal: return NcDbEvalVariant(realOrZero(text));
    case NcDb::kDynInt16: return NcDbEvalVariant(static_cast<short>(parseInteger(text)));
    case NcDb::kDynInt32: return NcDbEvalVariant(static_cast<std::int32_t>(parseInteger(text)));
    default: return NcDbEvalVariant();
    }
}

} // namespace

QStringList elementLayerNames()
{
    return {QStringLiteral("KVZ_DM"), QStringLiteral("KVZ_TS"), QStringLiteral("KVZ_TSS"), QStringLiteral("KVZ_RP"),
            QStringLiteral("KVZ_GGS"), QStringLiteral("KVZ_TSG"), QStringLiteral("KVZ_GEO")};
}

void ensureLayer(const QString& name, int colorIndex)
{
    NcDbDatabase* db = workingDb();
    if (!db)
        return;
    NcDbLayerTable* table = nullptr;
    if (db->getLayerTable(table, NcDb::kForRead) != Nc::eOk)
        return;
    // The table is opened for writing only when the layer is missing; a layer already there keeps
    // its colour.
    const bool present = table->has(wide(name).c_str());
    table->close();
    if (present || db->getLayerTable(table, NcDb::kForWrite) != Nc::eOk)
        return;
    // The new record belongs to this function until the table takes it: after a successful add it
    // is closed, otherwise deleted.
    auto* layer = new NcDbLayerTableRecord;
    if (layer->setName(wide(name).c_str()) != Nc::eOk) {
        delete layer;
        table->close();
        return;
    }
    layer->setColorIndex(colorIndex);
    if (table->add(layer) == Nc::eOk)
        layer->close();
    else
        delete layer;
    table->close();
}

void ensureElementLayers()
{
    for (const QString& name : elementLayerNames())
        ensureLayer(name);
}

bool hasBlockDefinition(const QString& name)
{
    return !blockDefinitionId(name).isNull();
}

bool insertElementBlock(ElementRecord& record)
{
    // What the inserter learns is lost with this call; a run of insertions does better with one
    // inserter kept for all of them.
    return ElementBlockInserter().insert(record);
}

namespace {

// Scale and rotation of the record about its insertion point, as the reference is open.
void applyBlockScaleAndRotation(NcDbBlockReference* ref, const ElementRecord& record)
{
    // Transformations are relative, so the present values are taken out first: from scale 2 to 5
    // the factor is 2.5, from rotation 0.5 to 1.25 the turn is 0.75. The reference must already
    // stand at the record's point, which is the pivot here; standing elsewhere, it would be moved
    // as well.
    const double r0 = ref->rotation();
    const double s0 = ref->scaleFactors().sx;
    const NcGePoint3d pivot(record.x, record.y, record.z);
    // A reference without extent cannot be brought to a scale. A factor of 1 and a turn by 0 are
    // left out: they move nothing, and a new reference needs neither.
    if (s0 != 0 && record.scale != s0)
        ref->transformBy(NcGeMatrix3d::scaling(record.scale / s0, pivot));
    if (record.blockRotation != r0)
        ref->transformBy(NcGeMatrix3d::rotation(record.blockRotation - r0, ref->normal(), pivot));
}

} // namespace

// A block definition as the inserter reads it once: its id (null when the drawing lacks it) and
// the attribute definitions a reference gets attributes for, in the definition's order.
struct ElementBlockInserter::Definition {
    struct Attribute {
        NcDbObjectId id;
        QString tag;
    };
    NcDbObjectId id;
    std::vector<Attribute> attributes;
};

// A layer as the inserter reads it once: its id (null when the drawing lacks it) and whether it
// is locked (a reference on a locked layer does not open for writing once it is closed).
struct ElementBlockInserter::Layer {
    NcDbObjectId id;
    bool locked = false;
};

ElementBlockInserter::ElementBlockInserter() = default;

ElementBlockInserter::~ElementBlockInserter() = default;

// Answers from the cache or reads the definition at its first use. A missing definition is cached
// too, with a null id and no attributes, so one loaded later is not noticed by this inserter. The
// entry is held through a shared pointer, so the returned reference stays good when the hash
// grows.
const ElementBlockInserter::Definition& ElementBlockInserter::definition(const QString& blockName)
{
    auto known = m_definitions.constFind(blockName);
    if (known != m_definitions.constEnd())
        return **known;
    auto read = std::make_shared<Definition>();
    read->id = blockDefinitionId(blockName);
    NcDbObjectPointer<NcDbBlockTableRecord> definition(read->id, NcDb::kForRead);
    NcDbBlockTableRecordIterator* it = nullptr;
    if (definition && definition->newIterator(it) == Nc::eOk) {
        // The iterator was handed over by newIterator and is deleted with this pointer.
        std::unique_ptr<NcDbBlockTableRecordIterator> walk(it);
        for (walk->start(); !walk->done(); walk->step()) {
            NcDbEntity* entity = nullptr;
            if (walk->getEntity(entity, NcDb::kForRead) != Nc::eOk)
                continue;
            const NcDbAttributeDefinition* def = NcDbAttributeDefinition::cast(entity);
            // A constant attribute has its text in the definition itself, so a reference gets no
            // attribute of its own for it.
            if (def && !def->isConstant())
                read->attributes.push_back({def->objectId(), QString::fromStdWString(def->tag())});
            entity->close();
        }
    }
    return **m_definitions.insert(blockName, read);
}

// Works as definition() does, with the lock state as it was at the first use: a layer locked or
// unlocked during the run keeps its earlier answer here.
const ElementBlockInserter::Layer& ElementBlockInserter::layer(const QString& name)
{
    auto known = m_layers.constFind(name);
    if (known != m_layers.constEnd())
        return **known;
    auto read = std::make_shared<Layer>();
    NcDbLayerTable* table = nullptr;
    if (NcDbDatabase* db = workingDb(); db && db->getLayerTable(table, NcDb::kForRead) == Nc::eOk) {
        NcDbLayerTableRecord* record = nullptr;
        if (table->getAt(wide(name).c_str(), record, NcDb::kForRead) == Nc::eOk) {
            read->id = record->objectId();
            read->locked = record->isLocked();
            record->close();
        }
        table->close();
    }
    return **m_layers.insert(name, read);
}

// Makes the reference of a record and returns its id through made when that is given. False means
// that no reference was added: the definition is missing or model space refused it. True says that
// the reference exists, not that each attribute or property was accepted. The record is changed on
// the way, as it receives an empty text for each attribute tag it lacked.
bool ElementBlockInserter::insert(ElementRecord& record, NcDbObjectId* made)
{
    // Done at the first insertion and before layer() is asked: an element layer looked up before
    // it was created would be cached as missing.
    if (!m_layersEnsured) {
        ensureElementLayers();
        m_modelSpace = modelSpaceId();
        m_layersEnsured = true;
    }
    const Definition& definition = this->definition(record.blockName);
    if (definition.id.isNull()) {
        hostPrint(QStringLiteral("\n Block %1 not found in current AcDbDatabase\n").arg(record.blockName));
        return false;
    }

    auto* ref = new NcDbBlockReference;
    ref->setBlockTableRecord(definition.id);
    ref->setPosition(NcGePoint3d(record.x, record.y, record.z));
    ref->setColorIndex(record.colorIndex, true);
    const Layer& layer = this->layer(record.layer);
    // False both for a layer the drawing lacks and for one the reference refused; the end of the
    // insertion then takes the other path.
    const bool onLayer = !layer.id.isNull() && ref->setLayer(layer.id, true, false) == Nc::eOk;
    setBlockRowVersion(ref, record.rowVersion);

    NcDbObjectId refId;
    {
        // The append hands the reference over to the database, so it is deleted here only when
        // that fails. The braces close model space before the attributes are made.
        NcDbObjectPointer<NcDbBlockTableRecord> space(m_modelSpace, NcDb::kForWrite);
        if (!space || space->appendNcDbEntity(refId, ref) != Nc::eOk) {
            delete ref;
            return false;
        }
    }

    // The transform holds the place alone at this point, as scale and rotation are applied only
    // after the attributes have been appended.
    const NcGeMatrix3d blockTransform = ref->blockTransform();
    for (const Definition::Attribute& a : definition.attributes) {
        NcDbObjectPointer<NcDbAttributeDefinition> def(a.id, NcDb::kForRead);
        if (!def)
            continue;
        // The record gains the tag with an empty text, so after the insertion it names the
        // attributes the block really has.
        auto text = record.attributes.find(a.tag);
        if (text == record.attributes.end())
            text = record.attributes.insert(a.tag, QString());
        auto* attribute = new NcDbAttribute;
        attribute->setPropertiesFrom(def.object());
        attribute->setInvisible(def->isInvisible());
        // Takes the definition's tag along.
        attribute->setAttributeFromBlock(def.object(), blockTransform);
        attribute->setFieldLength(25);
        // Through one buffer for the run: the attribute keeps its own copy.
        m_text.resize(std::size_t(text->size()));
        // The buffer is first sized for UTF-16 units and then cut to what was written. Where
        // wchar_t has 32 bits, a character outside the basic plane takes two units in the QString
        // but one place here.
        m_text.resize(std::size_t(text->toWCharArray(m_text.data())));
        attribute->setTextString(m_text.c_str());
        // As with the reference, the attribute belongs to the drawing once it is appended, and is
        // closed then instead of deleted.
        if (ref->appendAttribute(attribute) == Nc::eOk)
            attribute->close();
        else
            delete attribute;
    }
    // A reference on a locked layer keeps its scale and rotation, as it would when opened again
    // for them. One whose layer was refused is opened again.
    if (!onLayer) {
        // Closed first, because the overload called next opens the reference for writing by its
        // id. If that open is refused, scale and rotation stay as they are.
        ref->close();
        applyBlockScaleAndRotation(refId, record);
    } else {
        if (!layer.locked)
            applyBlockScaleAndRotation(ref, record);
        ref->close();
    }
    // Comes after both branches have closed the reference, since the writer reaches the properties
    // through the id.
    m_properties.write(refId, record);
    if (made)
        *made = refId;
    return true;
}

// Puts a new block in the place of an old one. Scale and rotation come from the old reference and
// overwrite those of the record; a reference that does not open gives 1 and 0 instead, and the
// insertion goes ahead all the same. The result is that of the insertion alone.
bool ElementBlockInserter::replace(const NcDbObjectId& referenceId, ElementRecord& record, NcDbObjectId* made)
{
    {
        NcDbObjectPointer<NcDbBlockReference> old(referenceId, NcDb::kForWrite);
        if (old) {
            // The x factor stands for the whole scale, as it does wherever this code compares or
            // sets a block's scale.
            record.scale = old->scaleFactors().sx;
            record.blockRotation = old->rotation();
            old->erase();
        } else {
            record.scale = 1.0;
            record.blockRotation = 0;
        }
    }
    return insert(record, made);
}

bool applyBlockScaleAndRotation(const NcDbObjectId& referenceId, const ElementRecord& record)
{
    // The result tells whether the reference opened, not whether anything had to be moved.
    NcDbObjectPointer<NcDbBlockReference> ref(referenceId, NcDb::kForWrite);
    if (!ref)
        return false;
    applyBlockScaleAndRotation(ref.object(), record);
    return true;
}

void writeDynamicProperties(const NcDbObjectId& referenceId, const ElementRecord& record)
{
    // The writer made here reads the definition's properties anew; for many references a writer
    // that is kept saves that.
    DynamicPropertyWriter().write(referenceId, record);
}

// A definition's properties as the writer needs them: by name, with their type and fixed list
// (each value beside its text), and the value last written from a text (the marks of a position
// mostly share their texts).
struct DynamicPropertyWriter::Definitions {
    struct Property {
        QString name;
        short type = 0;
        bool listed = false;   // getAllowedValues answered
        std::vector<std::pair<NcDbEvalVariant, QString>> allowed;
        // Tells "nothing converted yet" from a converted empty text: text starts out empty, so
        // comparing texts alone would take a first "" as done and leave value null.
        bool converted = false;
        QString text;
        NcDbEvalVariant value;   // text in the property's type
        int match = -1;          // the last entry of allowed whose text is text
    };
    // Keyed by the handle of the dynamic definition, so the references drawn from one definition
    // share an entry however their properties are set.
    QHash<qint64, std::vector<Property>> byDefinition;
};

DynamicPropertyWriter::DynamicPropertyWriter() : m_definitions(std::make_unique<Definitions>()) {}

// Defaulted here, where Definitions is a complete type, as the unique pointer must be able to
// delete it.
DynamicPropertyWriter::~DynamicPropertyWriter() = default;

namespace {

// Whether two values read as the same text (resbufValueText): the same type and value do
// without the texts being made.
bool sameValueText(const NcDbEvalVariant& a, const NcDbEvalVariant& b)
{
    // Equal values settle the matter early. Different ones prove nothing yet, since two values may
    // still read as the same text, so they go on to the comparison of texts below.
    if (a.restype == b.restype) {
        if (a.isReal() && a.resval.rreal == b.resval.rreal)
            return true;
        if (a.isText() && a.text() == b.text())
            return true;
        if ((a.isInt16() || a.isInt32()) && a.intValue() == b.intValue())
            return true;
    }
    return resbufValueText(&a) == resbufValueText(&b);
}

} // namespace

// Sets the properties the record names and leaves the others alone. Returns whether any of them
// reads differently afterwards; false also covers a reference whose properties cannot be read, so
// it does not tell a failure from no change.
bool DynamicPropertyWriter::write(const NcDbObjectId& referenceId, const ElementRecord& record)
{
    const NcDbDynBlockReference dyn(referenceId);
    NcDbDynBlockReferencePropertyArray properties;
    if (dyn.getBlockProperties(properties) != Nc::eOk)
        return false;
    auto known = m_definitions->byDefinition.find(dyn.dynamicBlockTableRecord().handle());
    // The cached list is used by position, entry i for property i of the reference. A differing
    // count would break that pairing and run past the end, so the list is then read again.
    if (known == m_definitions->byDefinition.end() || int(known->size()) != properties.length()) {
        std::vector<Definitions::Property> read(std::size_t(properties.length()));
        for (int i = 0; i < properties.length(); ++i) {
            Definitions::Property& p = read[std::size_t(i)];
            p.name = QString::fromStdWString(properties[i].propertyName());
            p.type = properties[i].propertyType();
            NcDbEvalVariantArray allowed;
            p.listed = properties[i].getAllowedValues(allowed) == Nc::eOk;
            // The condition on listed keeps the loop from running over an array that
            // getAllowedValues did not fill.
            for (int k = 0; p.listed && k < allowed.length(); ++k)
                p.allowed.emplace_back(allowed[k], resbufValueText(&allowed[k]));
        }
        known = m_definitions->byDefinition.insert(dyn.dynamicBlockTableRecord().handle(), std::move(read));
    }
    bool changed = false;
    for (int i = 0; i < properties.length(); ++i) {
        NcDbDynBlockReferenceProperty& property = properties[i];
        Definitions::Property& p = (*known)[std::size_t(i)];
        const auto text = record.dynProperties.constFind(p.name);
        if (text == record.dynProperties.constEnd())
            continue;
        // Consecutive references with the same text reuse the converted value and the match in the
        // list; only a new text is converted and searched for.
        if (!p.converted || p.text != *text) {
            p.converted = true;
            p.text = *text;
            p.value = typedValue(p.type, *text);
            p.match = -1;
            for (int k = 0; k < int(p.allowed.size()); ++k)
                if (p.allowed[std::size_t(k)].second == *text)
                    p.match = k;
        }
        // The value from the list whose text it is, else the text read in the property's type.
        const NcDbEvalVariant before = property.value();
        // The list counts only if the record also knows allowed values for this property;
        // otherwise a matching text is still converted by type.
        const bool fromList = p.match >= 0 && record.allowedValues.contains(p.name);
        // The list's own value is tried first, being exactly what the property offers. If there is
        // none or it is refused, the converted text follows; a null value, from a type that
        // typedValue does not handle, is not set at all.
        const bool set = (fromList && property.setValue(p.allowed[std::size_t(p.match)].first) == Nc::eOk)
                      || (!p.value.isNull() && property.setValue(p.value) == Nc::eOk);
        // The value is read back, as a successful setValue may have stored what was there before.
        // Only a different text counts as a change.
        changed = changed || (set && !sameValueText(before, property.value()));
    }
    return changed;
}

bool updateElementBlock(const NcDbObjectId& referenceId, const ElementRecord& record)
{
    // True means that the reference opened, even when nothing in it differed. Callers who need to
    // know about a change use the updater's own answer.
    return ElementBlockUpdater().update(referenceId, record) != BlockUpdate::NotOpened;
}

// Brings an existing reference to the record in three steps: place, colour, layer, row version and
// attribute texts in one opening, scale and rotation in a second, dynamic properties last. The
// answer compares what the drawing held before with what it holds afterwards, not with what was
// asked for, so a value the host refused does not count as a change.
BlockUpdate ElementBlockUpdater::update(const NcDbObjectId& referenceId, const ElementRecord& record)
{
    // What a record read from the reference takes of it, before and after.
    struct Read {
        NcGePoint3d position;
        double rotation = 0, scale = 1;
        int colour = 0;
        qint64 version = -1;
    };
    const auto read = [](const NcDbBlockReference* ref) {
        return Read{ref->position(), ref->rotation(), ref->scaleFactors().sx, int(ref->colorIndex()),
                    blockRowVersion(ref)};
    };
    Read before, after;
    m_attributes.clear();
    {
        NcDbObjectPointer<NcDbBlockReference> ref(referenceId, NcDb::kForWrite);
        if (!ref)
            return BlockUpdate::NotOpened;
        before = read(ref.object());
        const NcGePoint3d target(record.x, record.y, record.z);
        // Moved by the difference: from (10, 5, 0) to (12, 5, 0) the shift is (2, 0, 0). This must
        // precede scale and rotation, which pivot on the record's point.
        ref->transformBy(NcGeMatrix3d::translation(target - ref->position()));
        applyColorAndLayer(ref.object(), record);
        setBlockRowVersion(ref.object(), record.rowVersion);
        for (const NcDbObjectId& attributeId : ref->attributeIds()) {
            NcDbObjectPointer<NcDbAttribute> attribute(attributeId, NcDb::kForWrite);
            if (!attribute)
                continue;
            AttributeTexts texts{attribute->tag(), attribute->textString(), std::wstring()};
            // An attribute whose tag the record lacks keeps its text, yet is still listed, because
            // it may be the last one of its tag.
            const auto text = record.attributes.constFind(QString::fromStdWString(texts.tag));
            if (text != record.attributes.constEnd())
                attribute->setTextString(wide(*text).c_str());
            texts.after = attribute->textString();
            m_attributes.push_back(std::move(texts));
        }
        // Read already here, so that the comparison has its values even if the second opening
        // fails.
        after = read(ref.object());
    }
    // Opened again, as a reference whose layer is now locked keeps its scale and rotation.
    {
        NcDbObjectPointer<NcDbBlockReference> ref(referenceId, NcDb::kForWrite);
        if (ref) {
            applyBlockScaleAndRotation(ref.object(), record);
            after = read(ref.object());
        }
    }
    const bool propertiesChanged = m_properties.write(referenceId, record);

    const auto differ = [](double a, double b) { return std::abs(a - b) > 1e-9; };
    // Rotations are compared modulo a full turn: 0 before and 2 pi after leave a remainder of 0
    // and count as equal. The tolerance absorbs the rounding left by the relative transformations.
    bool changed = propertiesChanged || differ(before.position.x, after.position.x)
                || differ(before.position.y, after.position.y) || differ(before.position.z, after.position.z)
                || differ(std::remainder(before.rotation - after.rotation, 2 * M_PI), 0)
                || differ(before.scale, after.scale) || before.colour != after.colour || before.version != after.version;
    // A record keeps the text of the last attribute of a tag.
    for (std::size_t i = 0; !changed && i < m_attributes.size(); ++i) {
        // With the tags A, B, A only B and the second A are compared; a change in the first A
        // would not show in a record read from the block.
        bool last = true;
        for (std::size_t k = i + 1; last && k < m_attributes.size(); ++k)
            last = m_attributes[k].tag != m_attributes[i].tag;
        changed = last && m_attributes[i].before != m_attributes[i].after;
    }
    return changed ? BlockUpdate::Changed : BlockUpdate::Unchanged;
}

bool replaceElementBlock(const NcDbObjectId& referenceId, ElementRecord& record)
{
    // The record leaves with the scale and rotation of the old block, as replace() writes them
    // into it.
    return ElementBlockInserter().replace(referenceId, record);
}

// Returns the first reference in model-space order that has both the definition and the text. The
// comparison is exact, case included. Each call walks the drawing and reads the definition's name
// for each block reference it passes, so repeated lookups are better served by ElementBlockIndex.
NcDbObjectId findElementBlock(const QString& blockName, const QString& tag, const QString& value)
{
    NcDbObjectPointer<NcDbBlockTableRecord> space(modelSpaceId(), NcDb::kForRead);
    if (!space)
        return NcDbObjectId();
    const std::wstring wantedTag = wide(tag), wantedValue = wide(value);
    for (const NcDbObjectId& id : space->entityIds()) {
        NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
        if (!ref || dynamicBlockName(id) != blockName)
            continue;
        for (const NcDbObjectId& attributeId : ref->attributeIds()) {
            NcDbObjectPointer<NcDbAttribute> attribute(attributeId, NcDb::kForRead);
            if (attribute && attribute->tag() == wantedTag && attribute->textString() == wantedValue)
                return id;
        }
    }
    return NcDbObjectId();
}

NcDbObjectId findElementBlock(const ElementKey& key)
{
    // Several kinds may share a table, so the block is sought under each of their definitions;
    // when more than one has the id, the lower kind number wins.
    const QStringList defs = elementBlockDefNamesOfTable(key.table);
    if (defs.isEmpty())
        return NcDbObjectId();
    return ElementBlockIndex(defs, QStringLiteral("element_id")).find(defs, elementIdText(key.id));
}

QStringList elementBlockDefNamesOfTable(const QString& table)
{
    QStringList names;
    // An empty table name yields no definitions, even if there are kinds whose own table name is
    // empty.
    for (int kind = 0; kind < ElementKindCount; ++kind)
        if (!table.isEmpty() && kindElementTable(kind) == table && !kindBlockDefName(kind).isEmpty())
            names.append(kindBlockDefName(kind));
    return names;
}

QStringList elementBlockDefNames()
{
    QStringList names;
    for (int kind = 0; kind < ElementKindCount; ++kind)
        if (!kindBlockDefName(kind).isEmpty())
            names.append(kindBlockDefName(kind));
    // The order follows the names and not the kind numbers, and ensureElementBlockDefs loads
    // missing definitions in that order.
    names.sort();
    return names;
}

QString blockDrawingPath(const QString& kindCode)
{
    // No separator is put after the module folder, so the folder must end with one: "C:\mod\" and
    // the code "ab" give "C:/mod/blocks/ab.dwg".
    QString path = projectContext().moduleFolder() + QStringLiteral("blocks\\") + kindCode + QStringLiteral(".dwg");
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

// Loads the definitions the drawing lacks, each from the file named after its kind's code. False
// is returned only when the block table cannot be opened; a file that fails is reported and the
// loop goes on, so true does not promise that the definitions are all there.
bool ensureElementBlockDefs()
{
    NcDbDatabase* db = workingDb();
    NcDbBlockTable* table = nullptr;
    if (!db || db->getBlockTable(table, NcDb::kForRead) != Nc::eOk) {
        hostPrint(QStringLiteral("Ошибка получения текущего AcDbDatabase"));
        return false;
    }
    // The table was opened only to see that it can be; the lookups below open it themselves, and
    // an import writes to it.
    table->close();
    // Each definition is looked up at its own turn: a block drawing loaded
    // before may have brought it along.
    for (const QString& name : elementBlockDefNames()) {
        if (!blockDefinitionId(name).isNull())
            continue;
        const QString code = kindCode(kindIndexOfBlockDefName(name));
        const QString path = blockDrawingPath(code);
        if (!importBlockDefsFromDwg(path))
            hostPrint(QStringLiteral("Ошибка загрузки %1 \n").arg(path));
    }
    return true;
}

// Copies the named block definitions of a drawing file into the working drawing. False means that
// the file or its block table could not be read. A failed copy is told by a message but still
// returns true, so a caller that must be certain looks the definition up afterwards.
bool importBlockDefsFromDwg(const QString& path)
{
    NcDbDatabase* db = workingDb();
    // Made empty and without a document: readDwgFile needs a database that has not been filled
    // with a default drawing.
    auto side = std::make_unique<NcDbDatabase>(false, true);
    if (side->readDwgFile(wide(path).c_str(), NcDb::kForReadAndReadShare, false, nullptr) != Nc::eOk) {
        hostPrint(QStringLiteral("Неизвестные формат файла %1\n").arg(path));
        return false;
    }
    NcDbTransactionManager* transactions = side->transactionManager();
    // Objects got through the transaction are closed by its end, which is why nothing here calls
    // close(). The early returns below have to end it too.
    transactions->startTransaction();
    NcDbObject* tableObject = nullptr;
    if (transactions->getObject(tableObject, side->blockTableId(), NcDb::kForRead) != Nc::eOk ||
        !NcDbBlockTable::cast(tableObject)) {
        hostPrint(QStringLiteral("Ошибка открытия BlockTable %1\n").arg(path));
        transactions->endTransaction();
        return false;
    }
    NcDbBlockTable* table = NcDbBlockTable::cast(tableObject);
    NcDbBlockTableIterator* rawIterator = nullptr;
    if (table->newIterator(rawIterator) != Nc::eOk || !rawIterator) {
        hostPrint(QStringLiteral("Ошибка получения итератора BlockTable %1\n").arg(path));
        transactions->endTransaction();
        return false;
    }
    std::unique_ptr<NcDbBlockTableIterator> it(rawIterator);
    NcDbObjectIdArray ids;
    for (it->start(); !it->done(); it->step()) {
        NcDbObjectId id;
        if (it->getRecordId(id) != Nc::eOk)
            continue;
        NcDbObject* object = nullptr;
        if (transactions->getObject(object, id, NcDb::kForRead) != Nc::eOk)
            continue;
        const NcDbBlockTableRecord* record = NcDbBlockTableRecord::cast(object);
        // Leaves out the layouts, which are the file's own model and paper space, and the
        // anonymous blocks the host names itself.
        if (record && !record->isAnonymous() && !record->isLayout())
            ids.append(id);
    }
    transactions->endTransaction();

    NcDbIdMapping mapping;
    // A definition of the same name in the working drawing is replaced by the file's. Without a
    // working drawing nothing is cloned, and this counts as a failure.
    const bool cloned = db && side->wblockCloneObjects(ids, db->blockTableId(), mapping, NcDb::kDrcReplace) == Nc::eOk;
    // A loaded block library is the module's own business; only a failure is the user's.
    if (!cloned)
        hostPrint(QStringLiteral("Ошибка загрузки %1\n").arg(path));
    return true;
}

// Puts a background mask behind the visible attributes of the block references in model space and
// moves top- and bottom-attached texts slightly along the vertical of the current coordinate
// system. The count printed at the end is of attributes, not of blocks.
void maskAttributes()
{
    const double a = currentUcsAngle();
    NcDbObjectPointer<NcDbBlockTableRecord> space(modelSpaceId(), NcDb::kForRead);
    if (!space)
        return;
    int masked = 0;
    for (const NcDbObjectId& id : space->entityIds()) {
        NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
        if (!ref)
            continue;
        NcDbObjectPointer<NcDbBlockTableRecord> definition(NcDbDynBlockReference(id).dynamicBlockTableRecord(), NcDb::kForRead);
        if (!definition)
            continue;
        const double s = ref->scaleFactors().sx;
        for (const NcDbObjectId& attributeId : ref->attributeIds()) {
            NcDbObjectPointer<NcDbAttribute> attribute(attributeId, NcDb::kForWrite);
            if (!attribute || attribute->isInvisible())
                continue;
            // A background fill is a feature of multi-line text, so the attribute must be
            // converted before it can take one.
            attribute->convertIntoMTextAttribute(true);
            // This is a copy that the caller owns. The settings made on it reach the drawing only
            // through setMTextAttribute below.
            std::unique_ptr<NcDbMText> text(attribute->getMTextAttribute());
            if (!text)
                continue;
            NcGeVector3d shift;
            // The shift is 0.4 of the block's scale, square to the x axis of the coordinate
            // system. With s = 2 and a = 0 a bottom-attached text moves by (0, 0.8) and a
            // top-attached one by (0, -0.8); with a at 90 degrees the bottom one moves by (-0.8,
            // 0).
            switch (text->attachment()) {
            case NcDbMText::kBottomLeft: case NcDbMText::kBottomCenter: case NcDbMText::kBottomRight:
            case NcDbMText::kBottomAlign: case NcDbMText::kBottomFit: case NcDbMText::kBottomMid:
                shift = NcGeVector3d(-0.4 * s * std::sin(a), 0.4 * s * std::cos(a), 0);
                break;
            case NcDbMText::kTopLeft: case NcDbMText::kTopCenter: case NcDbMText::kTopRight:
            case NcDbMText::kTopAlign: case NcDbMText::kTopFit: case NcDbMText::kTopMid:
                shift = NcGeVector3d(0.4 * s * std::sin(a), -0.4 * s * std::cos(a), 0);
                break;
            default:
                // Other attachments, such as the middle ones, keep the zero vector and stay where
                // they are, but still get the mask.
                break;
            }
            text->setBackgroundFill(true);
            text->setBackgroundScaleFactor(1.1);
            // The mask takes the background colour of the drawing window instead of a fixed one,
            // so it hides the lines behind the text without showing as a box.
            text->setUseBackgroundColor(true);
            attribute->setMTextAttribute(text.get());
            attribute->transformBy(NcGeMatrix3d::translation(shift));
            ++masked;
        }
    }
    hostPrint(QStringLiteral("\nАтрибутов блоков с фоновой маской: %1.\n").arg(masked));
}
