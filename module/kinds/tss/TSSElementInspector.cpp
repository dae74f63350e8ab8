#include "kinds/tss/TSSElementInspector.h"

#include "ui_TSSElementInspector.h"

namespace {

InspectorPageKind tssPageKind()
{
    InspectorPageKind kind = inspectorTablesOf(QStringLiteral("tss"), ElementFamily::TSS);
    kind.title = QStringLiteral("Паспорт точки снегомерной съемки");
    return kind;
}

} // namespace

TSSElementInspector::TSSElementInspector(QWidget* parent)
    : KindInspectorPage(tssPageKind(), parent), ui(new Ui::TSSElementInspectorClass)
{
    ui->setupUi(this);
    setupPage(inspectorPageWidgetsOf(*ui));
}

TSSElementInspector::~TSSElementInspector() = default;
