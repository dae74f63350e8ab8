#include "kinds/tss/TSSElementPassport.h"

#include "core/ProjectContext.h"
#include "kinds/tss/TSSElementInspector.h"
#include "kinds/tss/TSSInspectionForm.h"
#include "kinds/tss/TSSInspectionRecord.h"
#include "kinds/tss/TSSMeasure.h"
#include "kinds/tss/TSSMeasureEditDialog.h"
#include "kinds/tss/TSSMeasuresChartJK.h"
#include "ui_TSSElementPassport.h"

namespace {

PassportKind tssPassportKind()
{
    PassportKind kind;
    kind.elementTable = QStringLiteral("tss_elements");
    kind.typesTable = QStringLiteral("tss_types");
    kind.filesTable = QStringLiteral("tss_files");
    kind.measTable = QStringLiteral("tss_meas");
    kind.inspectionTable = QStringLiteral("tss_inspection");
    kind.titleEmpty = QStringLiteral("TSSElementPassport");
    kind.titleLoaded = QStringLiteral("Паспорт точки снегомерной съемки  %1");
    kind.loadQuery = QStringLiteral(
        "select element_id, type_id, element_name, state_id, position_id, x,y,z,h from tss_elements where element_id=%1");
    // The texts arrive as literals, quotes included.
    kind.updateTemplate = QStringLiteral("update tss_elements set (type_id, element_name, state_id, position_id, x, y, z, h)"
                                         " = (%1,%2,%3,%4,%5,%6,%7,%8) where element_id=%9");
    kind.measuresQuery = QStringLiteral("select meas_id, cycle_id, device_id, date,  meas_density, meas_heigth from tss_meas "
                                        "where element_id=%1 order by date");
    kind.valueCaptions = QStringList{QStringLiteral("Плотность СП"), QStringLiteral("Высота СП")};
    kind.inspectionsQuery = QStringLiteral("select inspect_id, cycle_id from tss_inspection where element_id = %1");
    // The last letter of the first label is a Latin C, as the sheets have always shown it.
    kind.inspectionRowLabels = QStringList{QStringLiteral("Удовлетворительное состояние ТСC"),
                                           QStringLiteral("Примечание"), QStringLiteral("Состояние")};
    kind.recomputeTemplate = QStringLiteral(
        "update tss_elements set state_id = coalesce((select state_id from(select state_id, cycle_id from tss_inspection"
        " where element_id = %1) as elleft join cycles using (cycle_id)order by date_start DESC limit 1), %2)where"
        " element_id = %1 returning state_id;");
    kind.sheetCreated = QStringLiteral("Для точки снегомерной съемки %1 успешно создана ведомость обследования");
    kind.sheetUpdated = QStringLiteral("Для точки снегомерной съемки %1 обновлена ведомость обследования");
    kind.sheetCopied = QStringLiteral("Для точки снегомерной съемки %1 создана ведомость обследования");
    kind.sheetDeleted = QStringLiteral("Для точки снегомерной съемки %1 удалена ведомость обследования");
    return kind;
}

} // namespace

TSSElementPassport::TSSElementPassport(QWidget* parent)
    : ElementPassportDialog(tssPassportKind(), parent), ui(new Ui::TSSElementPassportClass)
{
    ui->setupUi(this);
    setupPassport(passportWidgetsOf(*ui));
}

TSSElementPassport::~TSSElementPassport() = default;

KindMeasure* TSSElementPassport::makeMeasure() const
{
    return new TSSMeasure;
}

MeasureEditDialog* TSSElementPassport::makeEditDialog()
{
    return new TSSMeasureEditDialog(this);
}

InspectionSheetForm* TSSElementPassport::makeSheet()
{
    return new TSSInspectionForm(this);
}

KindInspectionRecord* TSSElementPassport::makeInspectionRecord() const
{
    return new TSSInspectionRecord;
}

QStringList TSSElementPassport::inspectionCells(const KindInspectionRecord& r) const
{
    return {r.inspectresult ? QStringLiteral("Да") : QStringLiteral("Нет"), r.note,
            projectContext().stateNotes().value(r.state_id)};
}

QPixmap TSSElementPassport::chartImage(const QList<KindMeasure*>& measures, const QSize& size)
{
    QMap<QDateTime, double> density, height;
    for (const KindMeasure* m : measures) {
        density.insert(m->date, m->value(0));
        // The table shows metres, the chart millimetres.
        height.insert(m->date, m->value(1) * 1000);
    }
    // Made for one picture and gone with it.
    TSSMeasuresChartJK chart(this);
    chart.size = size;
    chart.plotter.resize(size);
    chart.setDensitySeries(density);
    chart.setHeightSeries(height);
    return chart.grabImage();
}

void TSSElementPassport::refreshPage(QWidget* widget, int elementId)
{
    // A page showing another point keeps it.
    auto* page = qobject_cast<TSSElementInspector*>(widget);
    if (page && page->elementId() == elementId)
        page->loadElement(elementId);
}
