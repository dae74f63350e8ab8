#include "kinds/ggs/GGSElementPassport.h"

#include "core/ProjectContext.h"
#include "kinds/ggs/GGSInspectionForm.h"
#include "kinds/ggs/GGSInspectionRecord.h"
#include "kinds/ggs/GGSMeasure.h"
#include "kinds/ggs/GGSMeasureChartJK.h"
#include "kinds/ggs/GGSMeasureEditDialog.h"
#include "kinds/ggs/GGSElementInspector.h"
#include "ui_GGSElementPassport.h"

#include <memory>

namespace {

PassportKind ggsPassportKind()
{
    PassportKind kind;
    kind.elementTable = QStringLiteral("ggs_elements");
    kind.typesTable = QStringLiteral("ggs_types");
    kind.filesTable = QStringLiteral("ggs_files");
    kind.measTable = QStringLiteral("ggs_meas");
    kind.inspectionTable = QStringLiteral("ggs_inspection");
    kind.titleEmpty = QStringLiteral("Паспорт гидрогеологической скважины.");
    kind.titleLoaded = QStringLiteral("Паспорт гидрогеологической скважины %1");
    kind.loadQuery = QStringLiteral(
        "select element_id, type_id, element_name, state_id, position_id, x,y,z,h from ggs_elements where element_id=%1");
    // The texts arrive as literals, quotes included.
    kind.updateTemplate = QStringLiteral("update ggs_elements set (type_id, element_name, state_id, position_id, x, y, z, h)"
                                         " = (%1,%2,%3,%4,%5,%6,%7,%8) where element_id=%9");
    kind.measuresQuery = QStringLiteral(
        "select meas_id, cycle_id, device_id, date,  meas from ggs_meas where element_id=%1 order by date");
    kind.valueCaptions = QStringList{QStringLiteral("Уровень ГВ")};
    kind.inspectionsQuery = QStringLiteral("select inspect_id, cycle_id from ggs_inspection where element_id = %1");
    kind.inspectionRowLabels = QStringList{
        QStringLiteral("Маркировка имени"), QStringLiteral("Защитный кожух"), QStringLiteral("Крышка защитного кожуха"),
        QStringLiteral("Крышка ствола"), QStringLiteral("Утеплитель"), QStringLiteral("Наличие ледяной пробки "),
        QStringLiteral("Наличие воды в стволе"), QStringLiteral("Удовлетворительное состояние ГГС"),
        QStringLiteral("Уровень грунтовых вод, м"), QStringLiteral("Высота над землей(h), м"), QStringLiteral("Примечание"),
        QStringLiteral("Состояние")};
    kind.recomputeTemplate = QStringLiteral(
        "update ggs_elements set state_id = coalesce((select state_id from(select state_id, cycle_id from ggs_inspection"
        " where element_id = %1) as elleft join cycles using (cycle_id)order by date_start DESC limit 1), %2)where"
        " element_id = %1 returning state_id;");
    kind.sheetCreated = QStringLiteral("Для ГГС  %1 успешно создана ведомость обследования");
    kind.sheetUpdated = QStringLiteral("Для  ГГС %1 обновлена ведомость обследования");
    kind.sheetCopied = QStringLiteral("Для ГГС %1 создана ведомость обследования");
    kind.sheetDeleted = QStringLiteral("Для ГГС %1 удалена ведомость обследования");
    return kind;
}

QString yesNo(int flag)
{
    return flag ? QStringLiteral("Да") : QStringLiteral("Нет");
}

} // namespace

GGSElementPassport::GGSElementPassport(QWidget* parent)
    : ElementPassportDialog(ggsPassportKind(), parent), ui(new Ui::GGSElementPassportClass)
{
    ui->setupUi(this);
    setupPassport(passportWidgetsOf(*ui));
}

GGSElementPassport::~GGSElementPassport() = default;

KindMeasure* GGSElementPassport::makeMeasure() const
{
    return new GGSMeasure;
}

MeasureEditDialog* GGSElementPassport::makeEditDialog()
{
    return new GGSMeasureEditDialog(this);
}

InspectionSheetForm* GGSElementPassport::makeSheet()
{
    return new GGSInspectionForm(this);
}

KindInspectionRecord* GGSElementPassport::makeInspectionRecord() const
{
    return new GGSInspectionRecord;
}

QStringList GGSElementPassport::inspectionCells(const KindInspectionRecord& base) const
{
    const auto& r = static_cast<const GGSInspectionRecord&>(base);
    return {yesNo(r.namemarked), yesNo(r.protectcase), yesNo(r.casecover), yesNo(r.ttcover), yesNo(r.insulation),
            yesNo(r.iceinpipe), yesNo(r.waterinpipe), yesNo(r.inspectresult), QString::number(r.meas, 'f', 2),
            QString::number(r.h, 'f', 2), r.note, projectContext().stateNotes().value(r.state_id)};
}

QPixmap GGSElementPassport::chartImage(const QList<KindMeasure*>& measures, const QSize& size)
{
    QMap<QDateTime, double> series;
    for (const KindMeasure* m : measures)
        series.insert(m->date, m->value(0));
    // Made for one picture and gone with it.
    GGSMeasureChartJK chart(this);
    chart.size = size;
    chart.plotter.resize(size);
    chart.setSeries(series);
    return chart.grabImage();
}

void GGSElementPassport::refreshPage(QWidget* widget, int elementId)
{
    // A page showing another well keeps it.
    auto* page = qobject_cast<GGSElementInspector*>(widget);
    if (page && page->elementId() == elementId)
        page->loadElement(elementId);
}
