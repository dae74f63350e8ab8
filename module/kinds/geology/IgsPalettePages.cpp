#include "kinds/geology/IGSElementInspector.h"
#include "kinds/geology/IGSElementPassport.h"
#include "palettes/KindPages.h"

void registerIgsPalettePages()
{
    kindpages::registerInspector(QStringLiteral("IGS"), [](int elementId, const ElementRecord& record, NcDbObjectId blockId) {
        auto* page = new IGSElementInspector;
        page->loadElement(elementId);
        page->record = record;
        page->blockId = blockId;
        return static_cast<QWidget*>(page);
    });
    kindpages::registerPassport(QStringLiteral("igs_elements"), [](QWidget* parent, int elementId) {
        auto* dialog = new IGSElementPassport(parent);
        dialog->loadElement(elementId);
        return static_cast<QDialog*>(dialog);
    });
}
