#include "kinds/tsg/TSGElementInspector.h"
#include "kinds/tsg/TSGElementPassport.h"
#include "palettes/KindPages.h"

void registerTsgPalettePages()
{
    kindpages::registerInspector(QStringLiteral("TSG"), [](int elementId, const ElementRecord& record, NcDbObjectId blockId) {
        auto* page = new TSGElementInspector;
        page->loadElement(elementId);
        page->elementRecord = record;
        page->blockId = blockId;
        return static_cast<QWidget*>(page);
    });
    kindpages::registerPassport(QStringLiteral("tsg_elements"), [](QWidget* parent, int elementId) {
        auto* dialog = new TSGElementPassport(parent);
        dialog->loadElement(elementId);
        return static_cast<QDialog*>(dialog);
    });
}
