/*
 * Shows the passport of a reference point on top of the shared KindPassport. rpPassportKind
 * supplies the queries, captions and messages, and the constructor creates the widgets before
 * handing them to the base. The overrides provide the inspection cells, the chart, number
 * formatting and picture scaling. The chart shows change since the first measured day, not the
 * absolute mark. refreshInspectorPages reloads the open inspector pages that hold an element.
 */
#include "kinds/rp/RPElementPassport.h"
#include "core/DateText.h"

#include "core/DecimalValue.h"
#include "core/ModuleSlots.h"
#include "core/ProjectContext.h"
#include "core/ReadingOrder.h"
#include "docbar/hostuipaletteset.h"
#include "hostqt/hostqtpalette.h"
#include "kinds/dm/DMDeformationChartJK.h"
#include "kinds/rp/RPElementInspector.h"
#include "measures/PassportPieces.h"
#include "ui_RPElementPassport.h"

#include <QRegularExpressionValidator>

namespace {

PassportKind rpPassportKind()
{
    PassportKind kind = passportTablesOf(QStringLiteral("rp"), QStringLiteral("meas"));
    kind.titleLoaded = QStringLiteral("Паспорт репера %1");
    kind.measKey = QStringLiteral("meas_rp_id");
    kind.measuresQuery = QStringLiteral(
        "select meas_rp_id, cycle_id, device_id, date,  meas from rp_meas where element_id=%1 order by ")
        + readingOrder(QStringLiteral("meas_rp_id"));
    kind.valueCaptions = QStringList{QStringLiteral("Абсолютная \n отметка"), QStringLiteral("Точность")};
    kind.inspectionRowLabels = QStringList{
        QStringLiteral("Ограждение"), QStringLiteral("Защитный колодец"), QStringLiteral("Крышка защитного колодца"),
        QStringLiteral("Обсадная труба"), QStringLiteral("Сальник"), QStringLiteral("Марка"),
        QStringLiteral("Удовлетворительное состояние RP"), QStringLiteral("Примечание"), QStringLiteral("Состояние")};
    // The element takes the state from its inspection in the cycle with the latest date_start, or
    // $2 when that lookup yields null, as it does without inspections. The new state and row
    // version are returned.
    kind.recomputeTemplate = QStringLiteral(
        "update rp_elements set state_id = coalesce((select state_id from(select state_id, cycle_id from "
        "rp_inspection where element_id = $1::integer) as elleft join cycles using (cycle_id)order by "
        "date_start DESC limit 1), $2)where element_id = $1::integer returning state_id, row_version;");
    kind.setSheetLines(QStringLiteral("Для репера %1"));
    kind.missingCell = QStringLiteral("--");
    kind.recomputeWithParameters = true;
    kind.updateFailed = QStringLiteral("Элемент %1 не обновлен:\n%2");
    kind.pictureFailed = QStringLiteral("Не удалось сохранить изображение:\n%1");
    kind.sheetsTakeElementState = true;
    return kind;
}

} // namespace

RPElementPassport::RPElementPassport(QWidget* parent)
    : KindPassport(rpPassportKind(), parent), ui(new Ui::RPElementPassportClass)
{
    ui->setupUi(this);
    ui->ChartLabel->setFixedSize(800, 300);
    setupPassport(passportWidgetsOf(*ui));
    for (QLineEdit* edit : {ui->XText, ui->YText, ui->ZText, ui->HeightText}) {
        // The whole text must match the project's number pattern.
        const QString pattern = projectContext().numberPattern().pattern();
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern + QStringLiteral("$")), this));
    }
}

RPElementPassport::~RPElementPassport() = default;

// The cells keep the order of inspectionRowLabels, from fence to state. The cast is unchecked, so
// base must be an RPInspectionRecord.
QStringList RPElementPassport::inspectionCells(const KindInspectionRecord& base) const
{
    const auto& s = static_cast<const RPInspectionRecord&>(base);
    return {yesNoText(s.fence), yesNoText(s.protectPit), yesNoText(s.protectPitCover), yesNoText(s.protectPipe),
            yesNoText(s.sealing), yesNoText(s.mark), yesNoText(s.inspectResult), s.note,
            projectContext().stateNotes().value(s.stateId)};
}

QPixmap RPElementPassport::chartImage(const QList<KindMeasure*>& measures, const QSize& size)
{
    QMap<QDateTime, double> series;
    // The time of day is dropped, so of two measurements on one day the later in the list replaces
    // the earlier.
    for (const KindMeasure* m : measures)
        series.insert(datetext::localDay(m->date.date()), m->value(0));
    // Needs at least one measurement, as first() has no value for an empty map. Marks become
    // differences from the earliest day: 101.250, 101.247 and 101.240 plot as 0, -0.003 and
    // -0.010.
    const double first = series.first();
    for (double& v : series)
        v -= first;
    delete m_chart;
    m_chart = new DMDeformationChartJK(this);
    m_chart->size = size;
    m_chart->plotter.resize(size);
    m_chart->setSeries(series);
    return m_chart->grabImage();
}

void RPElementPassport::showNoChart()
{
    delete m_chart;
    // Without the null, the next chartImage call would delete the same chart again.
    m_chart = nullptr;
    ui->ChartLabel->clear();
}

// Index 1 is the precision, the second of valueCaptions; index 0, the absolute mark, keeps the
// base formatting.
QString RPElementPassport::valueText(int index, double value) const
{
    // The precision has at least six decimals, never fewer than measured.
    return index == 1 ? decimal::entered(value, 6) : ElementPassportDialog::valueText(index, value);
}

QPixmap RPElementPassport::scaledPicture(const QPixmap& picture, const QSize& size) const
{
    // Fits the picture inside size without distortion: 400 by 200 into 100 by 100 gives 100 by 50.
    return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void RPElementPassport::refreshInspectorPages()
{
    hostUiPaletteSet* set = moduleSlots().inspectorPaletteSet;
    if (!set)
        return;
    for (int i = 0; i < set->GetPaletteCount(); ++i) {
        // The cast gives null for a palette of another class; such palettes are passed over, as
        // are those without a widget.
        auto* palette = dynamic_cast<hostQtPalette*>(set->GetPalette(i));
        QWidget* page = palette ? palette->paletteWidget() : nullptr;
        if (!page)
            continue;
        // Each page stays with its own element and block.
        for (RPElementInspector* inspector : page->findChildren<RPElementInspector*>()) {
            // Pages whose element id is -1 are skipped; the others reload the id they already
            // hold.
            if (inspector->elementId() != -1)
                inspector->loadElement(inspector->elementId());
        }
    }
}
