#include "kinds/ggs/GGSElementInspector.h"

#include "ui_GGSElementInspector.h"

namespace {

InspectorPageKind ggsPageKind()
{
    InspectorPageKind kind = inspectorTablesOf(QStringLiteral("ggs"), ElementFamily::GGS);
    kind.title = QStringLiteral("Паспорт гидрогеологической скважины");
    return kind;
}

} // namespace

GGSElementInspector::GGSElementInspector(QWidget* parent)
    : KindInspectorPage(ggsPageKind(), parent), ui(new Ui::GGSElementInspectorClass)
{
    ui->setupUi(this);
    setupPage(inspectorPageWidgetsOf(*ui));
}

GGSElementInspector::~GGSElementInspector() = default;
