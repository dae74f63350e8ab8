/*
 * Shows one page at a time in a docked palette set and keeps it in step with the pick-first
 * selection. The toggle command installs a reactor; each selection change then reads the first
 * selected block, builds a page for its kind and hands it to showInObjectInspector, which creates
 * the set or swaps the page. A record of whether an element page is up, and for which block, is
 * shared by the reactor, the document observer and clearInspectedElement. Showing a page resets
 * that record, so whoever shows an element has to fill it in afterwards.
 */
#include "palettes/ObjectInspector.h"

#include "core/HostOutput.h"
#include "core/ModuleSlots.h"
#include "core/ProjectContext.h"
#include "elements/ElementRecord.h"
#include "elements/InspectedElement.h"
#include "palettes/KindPages.h"
#include "palettes/PaletteSets.h"

#include "docbar/hostuipaletteset.h"
#include "nrxdbgate/NcApDocManager.h"
#include "nrxdbgate/ncedDrawing.h"

#include <QLabel>
#include <QLayout>
#include <QWidget>

namespace {

// "КВЗ" said in words; the set's saved place stays under its old title.
const wchar_t* const kInspectorCaption = L"Свойства элемента мониторинга";
const QString kNoElementShown = QStringLiteral("Не выбран элемент мониторинга: выберите его блок в чертеже");

CNcExtensionModule& inspectorResources()
{
    static CNcExtensionModule module;
    return module;
}

// Runs once, for the first page shown; later pages are swapped into the layout that placePage
// makes here.
hostUiPaletteSet* createInspectorSet(QWidget* page)
{
    return palettesets::createDocked(
        new hostUiQtPaletteSet, inspectorResources(), L"Элемент КВЗ",
        WS_CHILD | WS_VISIBLE | WS_DLGFRAME | WS_TABSTOP, [page](hostUiPaletteSet* set) {
            QWidget* widget = palettesets::placePage(palettesets::addPalette<OI_Palette>(set, L"Объект"), page);
            widget->setWindowState(widget->windowState() | Qt::WindowActive);
            widget->resize(page->size());
            widget->show();
        },
        kInspectorCaption);
}

QLabel* newLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

// Whether the page shows an element, and that element's block.
struct ShownElement
{
    bool shown = false;
    NcDbObjectId block;
};

// One record for the whole module, because there is one inspector set; it starts as "nothing
// shown".
ShownElement& shownElement()
{
    static ShownElement element;
    return element;
}

// A page whose block's drawing was closed goes with it.
void followOpenDocuments()
{
    // Zero means not registered yet; the kept value makes repeated calls harmless, so one observer
    // serves all later pages.
    int& observer = moduleSlots().inspectorDocumentObserver;
    if (observer)
        return;
    observer = ncDocManagerPtr()->addObserver([] {
        if (shownElement().shown && !shownElement().block.isValid())
            clearInspectedElement();
    });
}

} // namespace

void OI_Palette::OnSize(UINT, int cx, int cy)
{
    if (QWidget* widget = paletteWidget())
        widget->setGeometry(0, 0, cx, cy);
}

// Takes ownership of the page in every case: it ends up in the palette or is deleted here.
void showInObjectInspector(QWidget* page)
{
    // Every page counts as "no element" until the caller says otherwise, so a plain label is not
    // cleared again when a drawing closes.
    shownElement() = ShownElement();
    followOpenDocuments();
    hostUiPaletteSet*& set = moduleSlots().inspectorPaletteSet;
    if (!set) {
        set = createInspectorSet(page);
    } else {
        auto* palette = dynamic_cast<hostQtPalette*>(set->GetPalette(0));
        QWidget* widget = palette ? palette->paletteWidget() : nullptr;
        QLayout* layout = widget ? widget->layout() : nullptr;
        // With no layout there is nowhere to put the page, and as the caller has given it up it is
        // deleted here.
        if (!layout) {
            delete page;
            return;
        }
        // Taking item 0 until none is left empties the layout, so the new page becomes its only
        // item, index 0, which is where pageForm looks for a form.
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* old = item->widget()) {
                // Out of the palette at once (nothing finds it there any more),
                // deleted when control is back in the event loop.
                old->hide();
                old->setParent(nullptr);
                old->deleteLater();
            }
            // Deleting a layout item leaves its widget alive, which is why the widget was
            // scheduled for deletion separately.
            delete item;
        }
        layout->addWidget(page);
    }
    set->SetActivePalette(0);
    set->Show(true);
    if (hostUiPalette* palette = set->GetPalette(0))
        palettesets::fitToSet(set, palette);
}

AcPFMReactor::~AcPFMReactor() = default;

// A family of "NONE" gives a label with that word, an empty family leaves the current page
// untouched, and any other family leads to an element page or to a message that the state colours
// could not be read.
void AcPFMReactor::pickfirstModified()
{
    ads_name picked;
    if (ncedSSGet(L"_I", nullptr, nullptr, nullptr, picked) != RTNORM) {
        // Showing a page also makes the set visible, so with a hidden set an emptied selection is
        // ignored; otherwise each deselection would bring the palette back.
        hostUiPaletteSet* set = moduleSlots().inspectorPaletteSet;
        if (set && set->IsWindowVisible())
            showInObjectInspector(newLabel(kNoElementShown));
        NcEditorReactor2::pickfirstModified();
        return;
    }
    ads_name entity;
    NcDbObjectId id;
    // Only entity 0 of the selection counts: with five blocks picked, the page describes the
    // first.
    if (ncedSSName(picked, 0, entity) == RTNORM)
        ncdbGetObjectId(id, entity);
    const QString family = kindpages::inspectorFamilyOfKind(ElementRecord::identityFromBlockReference(id).kind);
    if (family == QLatin1String("NONE")) {
        showInObjectInspector(newLabel(QStringLiteral("NONE")));
    } else if (!family.isEmpty()) {
        // The page writes the state the user picks as the block's colour, and tells the block's
        // state by it: it is shown only with the states' colours read.
        const RowsRead<QMap<QString, int>> stateColors = ElementRecord::readStateColors();
        if (!stateColors) {
            showInObjectInspector(
                newLabel(QStringLiteral("Состояния элементов не прочитаны из базы данных: %1").arg(stateColors.why())));
        } else {
            const ElementRecord record = ElementRecord::fromBlockReference(id, *stateColors);
            // The element of the block's kind: an id alone would be any kind's.
            bool ok = false;
            ElementKey element{kindElementTable(record.kind),
                               record.attributes.value(QStringLiteral("element_id")).toInt(&ok)};
            if (!ok)
                element.id = 0;
            if (QWidget* page = kindpages::makeInspector(element, record, id)) {
                markPageProject(page);
                showInObjectInspector(page);
                // Has to follow showInObjectInspector, which resets the record; set earlier, it
                // would be lost and the page would outlive its drawing.
                shownElement() = ShownElement{true, id};
            }
        }
    }
    NcEditorReactor2::pickfirstModified();
    ncedSSFree(picked);
}

void clearInspectedElement()
{
    hostUiPaletteSet* set = moduleSlots().inspectorPaletteSet;
    if (!shownElement().shown || !set)
        return;
    // The set stays as visible as it was.
    const bool visible = set->IsWindowVisible();
    showInObjectInspector(newLabel(kNoElementShown));
    // showInObjectInspector has just made the set visible, so a set that was hidden before is
    // hidden again.
    if (!visible)
        set->Show(false);
}

void ObjectInspectorToggle()
{
    ProjectContext& ctx = projectContext();
    NcEditorReactor2*& reactor = moduleSlots().selectionReactor;
    if (ctx.InspectorOn) {
        if (!reactor)
            return;
        // The editor must let go of the reactor before it is deleted, or it would go on notifying
        // a dead object.
        NcEditor::instance()->removeReactor(reactor);
        delete reactor;
        reactor = nullptr;
        ctx.InspectorOn = false;
        hostPrint(QStringLiteral("\n Инспектор объектов отключен."));
        // Replaces the element page before hiding, so the set does not reappear with a stale
        // element; the call also creates a missing set, which the next line relies on.
        showInObjectInspector(newLabel(kNoElementShown));
        moduleSlots().inspectorPaletteSet->Show(false);
        return;
    }
    if (reactor)
        return;
    // Kept in the module slots, because switching off needs the same pointer to remove and delete
    // it.
    reactor = new AcPFMReactor;
    NcEditor::instance()->addReactor(reactor);
    ctx.InspectorOn = true;
    hostPrint(QStringLiteral("\n Инспектор объектов включен."));
    showInObjectInspector(newLabel(kNoElementShown));
    moduleSlots().inspectorPaletteSet->Show(true);
}
