#include "kinds/rp/RPElementInspector.h"
#include "kinds/rp/RPElementPassport.h"
#include "palettes/KindPages.h"

void registerRpPalettePages()
{
    kindpages::registerInspector(QStringLiteral("RP"), [](int elementId, const ElementRecord& record, NcDbObjectId blockId) {
        auto* page = new RPElementInspector;
        page->loadElement(elementId);
        page->elementRecord = record;
        page->blockId = blockId;
        return static_cast<QWidget*>(page);
    });
    kindpages::registerPassport(QStringLiteral("rp_elements"), [](QWidget* parent, int elementId) {
        auto* dialog = new RPElementPassport(parent);
        dialog->loadElement(elementId);
        return static_cast<QDialog*>(dialog);
    });
}
