#pragma once

#include "elements/ElementRecord.h"
#include "nrxdbgate/NcDbObjectId.h"

#include <QString>
#include <functional>

class QDialog;
class QWidget;

// The pages the element kinds give the palettes. Each kind registers its own
// from its folder when the module loads; the palettes never name the kinds'
// classes. A kind that registered nothing has no page: the object inspector
// keeps its page and the element list opens no passport for it.
namespace kindpages {

// Builds the inspector page without a parent, loads the element and hands it
// the element record and the block's object id.
using InspectorFactory = std::function<QWidget*(int elementId, const ElementRecord& record, NcDbObjectId blockId)>;
// Builds the passport on the parent and loads the element.
using PassportFactory = std::function<QDialog*(QWidget* parent, int elementId)>;

// family: "DM", "TS", "GGS", "TSG", "RP", "TSS" or "IGS".
void registerInspector(const QString& family, InspectorFactory factory);
// elementTable: the family's element table, for example "dm_elements".
void registerPassport(const QString& elementTable, PassportFactory factory);
void unregisterAll();

bool hasInspector(const QString& family);
// Null when the family registered no page.
QWidget* makeInspector(const QString& family, int elementId, const ElementRecord& record, NcDbObjectId blockId);
QDialog* makePassport(const QString& elementTable, QWidget* parent, int elementId);

// The family whose inspector page shows blocks of that kind index; "NONE" for
// 9999 (not an element); empty for kinds without a page.
QString inspectorFamilyOfKind(int kindIndex);

} // namespace kindpages

// Registers the pages of every kind built into the module (the one list the
// module's load sequence calls).
void registerKindPalettePages();
