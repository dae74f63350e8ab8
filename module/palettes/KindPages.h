#pragma once

#include "elements/ElementKey.h"
#include "elements/ElementRecord.h"
#include "nrxdbgate/NcDbObjectId.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <type_traits>
#include <utility>

class QDialog;
class QWidget;

// The pages the element kinds give the palettes. Each kind registers its own
// from its folder when the module loads; the palettes never name the kinds'
// classes. A kind that registered nothing has no page: the object inspector
// keeps its page and the element list opens no passport for it.
namespace kindpages {

// Builds the inspector page without a parent, loads the element (an id of
// the element table the factory was registered for) and hands it the element
// record and the block's object id.
using InspectorFactory = std::function<QWidget*(int elementId, const ElementRecord& record, NcDbObjectId blockId)>;
// Builds the passport on the parent and loads the element (an id of its table).
using PassportFactory = std::function<QDialog*(QWidget* parent, int elementId)>;

// elementTable: the kind's element table, for example "dm_elements".
void registerInspector(const QString& elementTable, InspectorFactory factory);
void registerPassport(const QString& elementTable, PassportFactory factory);
void unregisterAll();

bool hasInspector(const QString& elementTable);
// The page or passport of the element's kind (by the key's table), loaded
// with the element; null when its table registered none.
QWidget* makeInspector(const ElementKey& element, const ElementRecord& record, NcDbObjectId blockId);
QDialog* makePassport(const ElementKey& element, QWidget* parent);
// The element tables that registered a passport, in name order.
QStringList passportTables();

namespace detail {

template <class Page, class = void>
struct HasElementRecord : std::false_type {};
template <class Page>
struct HasElementRecord<Page, std::void_t<decltype(std::declval<Page&>().elementRecord)>> : std::true_type {};

// Pages on the shared inspector keep the record as `elementRecord`, the
// older ones as `record`.
template <class Page>
void giveElementRecord(Page& page, const ElementRecord& record)
{
    if constexpr (HasElementRecord<Page>::value)
        page.elementRecord = record;
    else
        page.record = record;
}

} // namespace detail

// Registers a kind's two pages for its element table: the Inspector page
// (default-constructible, with loadElement, the element record and blockId)
// and the Passport dialog (made on its parent, with loadElement).
template <class Inspector, class Passport>
void registerPages(const QString& elementTable)
{
    registerInspector(elementTable, [](int elementId, const ElementRecord& record, NcDbObjectId blockId) {
        auto* page = new Inspector;
        page->loadElement(elementId);
        detail::giveElementRecord(*page, record);
        page->blockId = blockId;
        return static_cast<QWidget*>(page);
    });
    registerPassport(elementTable, [](QWidget* parent, int elementId) {
        auto* dialog = new Passport(parent);
        dialog->loadElement(elementId);
        return static_cast<QDialog*>(dialog);
    });
}

// The family whose inspector page shows blocks of that kind index; "NONE" for
// 9999 (not an element); empty for kinds without a page (those without an
// element table).
QString inspectorFamilyOfKind(int kindIndex);

} // namespace kindpages

// Registers the pages of every kind built into the module (the one list the
// module's load sequence calls).
void registerKindPalettePages();
