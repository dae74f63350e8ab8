#include "kinds/ggs/GGSElementInspector.h"
#include "kinds/ggs/GGSElementPassport.h"
#include "palettes/KindPages.h"

void registerGgsPalettePages()
{
    kindpages::registerInspector(QStringLiteral("GGS"), [](int elementId, const ElementRecord& record, NcDbObjectId blockId) {
        auto* page = new GGSElementInspector;
        page->loadElement(elementId);
        page->elementRecord = record;
        page->blockId = blockId;
        return static_cast<QWidget*>(page);
    });
    kindpages::registerPassport(QStringLiteral("ggs_elements"), [](QWidget* parent, int elementId) {
        auto* dialog = new GGSElementPassport(parent);
        dialog->loadElement(elementId);
        return static_cast<QDialog*>(dialog);
    });
}
