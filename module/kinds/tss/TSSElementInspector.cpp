#include "kinds/tss/TSSElementInspector.h"

#include "kinds/tss/TSSElementPassport.h"
#include "kinds/tss/TSSMeasure.h"
#include "kinds/tss/TSSMeasureEditDialog.h"
#include "ui_TSSElementInspector.h"

namespace {

InspectorPageKind tssPageKind()
{
    InspectorPageKind kind;
    kind.title = QStringLiteral("Паспорт точки снегомерной съемки");
    kind.typesTable = QStringLiteral("tss_types");
    kind.measTable = QStringLiteral("tss_meas");
    kind.family = ElementFamily::TSS;
    kind.loadQuery = QStringLiteral(
        "select type_id, element_name, state_id, position_id, x,y,z,h from tss_elements where element_id=%1");
    kind.measuresQuery = QStringLiteral("select meas_id from tss_meas where element_id=%1 order by date");
    kind.namesQuery = QStringLiteral("select element_name from tss_elements ");
    // The texts arrive as literals, quotes included.
    kind.updateTemplate = QStringLiteral("update tss_elements set(type_id, element_name, state_id, position_id, x, y, z, h)"
                                         " = (%1, %2, %3, %4, %5, %6, %7, %8) where element_id = %9");
    return kind;
}

} // namespace

TSSElementInspector::TSSElementInspector(QWidget* parent)
    : ElementInspectorPage(tssPageKind(), parent), ui(new Ui::TSSElementInspectorClass)
{
    ui->setupUi(this);
    setupPage(inspectorPageWidgetsOf(*ui));
}

TSSElementInspector::~TSSElementInspector() = default;

KindMeasure* TSSElementInspector::makeMeasure() const
{
    return new TSSMeasure;
}

MeasureEditDialog* TSSElementInspector::makeEditDialog(QWidget* parent)
{
    return new TSSMeasureEditDialog(parent);
}

ElementPassportDialog* TSSElementInspector::makePassport(QWidget* parent)
{
    return new TSSElementPassport(parent);
}
