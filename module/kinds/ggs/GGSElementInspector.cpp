#include "kinds/ggs/GGSElementInspector.h"

#include "kinds/ggs/GGSElementPassport.h"
#include "kinds/ggs/GGSMeasure.h"
#include "kinds/ggs/GGSMeasureEditDialog.h"
#include "ui_GGSElementInspector.h"

namespace {

InspectorPageKind ggsPageKind()
{
    InspectorPageKind kind;
    kind.title = QStringLiteral("Паспорт гидрогеологической скважины");
    kind.typesTable = QStringLiteral("ggs_types");
    kind.measTable = QStringLiteral("ggs_meas");
    kind.family = ElementFamily::GGS;
    kind.loadQuery = QStringLiteral(
        "select type_id, element_name, state_id, position_id, x,y,z,h from ggs_elements where element_id=%1");
    kind.measuresQuery = QStringLiteral("select meas_id from ggs_meas where element_id=%1 order by date");
    kind.namesQuery = QStringLiteral("select element_name from ggs_elements ");
    // The texts arrive as literals, quotes included.
    kind.updateTemplate = QStringLiteral("update ggs_elements set(type_id, element_name, state_id, position_id, x, y, z, h)"
                                         " = (%1, %2, %3, %4, %5, %6, %7, %8) where element_id = %9");
    return kind;
}

} // namespace

GGSElementInspector::GGSElementInspector(QWidget* parent)
    : ElementInspectorPage(ggsPageKind(), parent), ui(new Ui::GGSElementInspectorClass)
{
    ui->setupUi(this);
    setupPage(inspectorPageWidgetsOf(*ui));
}

GGSElementInspector::~GGSElementInspector() = default;

KindMeasure* GGSElementInspector::makeMeasure() const
{
    return new GGSMeasure;
}

MeasureEditDialog* GGSElementInspector::makeEditDialog(QWidget* parent)
{
    return new GGSMeasureEditDialog(parent);
}

ElementPassportDialog* GGSElementInspector::makePassport(QWidget* parent)
{
    return new GGSElementPassport(parent);
}
