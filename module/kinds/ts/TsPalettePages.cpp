#include "kinds/ts/TSElementInspector.h"
#include "kinds/ts/TSElementPassport.h"
#include "palettes/KindPages.h"

void registerTsPalettePages()
{
    kindpages::registerInspector(QStringLiteral("TS"), [](int elementId, const ElementRecord& record, NcDbObjectId blockId) {
        auto* page = new TSElementInspector;
        page->loadElement(elementId);
        page->record = record;
        page->blockId = blockId;
        return static_cast<QWidget*>(page);
    });
    kindpages::registerPassport(QStringLiteral("ts_elements"), [](QWidget* parent, int elementId) {
        auto* dialog = new TSElementPassport(parent);
        dialog->loadElement(elementId);
        return static_cast<QDialog*>(dialog);
    });
}
