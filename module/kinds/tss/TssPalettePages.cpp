#include "kinds/tss/TSSElementInspector.h"
#include "kinds/tss/TSSElementPassport.h"
#include "palettes/KindPages.h"

void registerTssPalettePages()
{
    kindpages::registerInspector(QStringLiteral("TSS"), [](int elementId, const ElementRecord& record, NcDbObjectId blockId) {
        auto* page = new TSSElementInspector;
        page->loadElement(elementId);
        page->elementRecord = record;
        page->blockId = blockId;
        return static_cast<QWidget*>(page);
    });
    kindpages::registerPassport(QStringLiteral("tss_elements"), [](QWidget* parent, int elementId) {
        auto* dialog = new TSSElementPassport(parent);
        dialog->loadElement(elementId);
        return static_cast<QDialog*>(dialog);
    });
}
