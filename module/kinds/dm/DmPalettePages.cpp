#include "kinds/dm/DMElementInspector.h"
#include "kinds/dm/DMElementPassport.h"
#include "palettes/KindPages.h"

void registerDmPalettePages()
{
    kindpages::registerInspector(QStringLiteral("DM"), [](int elementId, const ElementRecord& record, NcDbObjectId blockId) {
        auto* page = new DMElementInspector;
        page->loadElement(elementId);
        page->record = record;
        page->blockId = blockId;
        return static_cast<QWidget*>(page);
    });
    kindpages::registerPassport(QStringLiteral("dm_elements"), [](QWidget* parent, int elementId) {
        auto* dialog = new DMElementPassport(parent);
        dialog->loadElement(elementId);
        return static_cast<QDialog*>(dialog);
    });
}
