/*
 * Lets the user pick two cycles and turns them into the run of cycle ids between them. The cycle
 * cache is copied into cycleOrder and cycleTexts, both combos are filled from that copy, and
 * cycleRange works on it too, so the combos and the copy must be refreshed together through
 * reloadCycles.
 */
#include "reports/ReportCyclesSelectionWidget.h"

#include "core/CycleComboStart.h"
#include "core/CycleRange.h"
#include "core/ProjectContext.h"
#include "core/WholeItemsWidth.h"
#include "measures/CatalogDialogs.h"
#include "measures/CyclesListForm.h"
#include "ui_ReportCyclesSelectionWidget.h"


ReportCyclesSelectionWidget::ReportCyclesSelectionWidget(QWidget* parent)
    : QDialog(parent), ui(new Ui::ReportCyclesSelectionWidgetClass)
{
    ui->setupUi(this);
    reloadCycles();
    connect(ui->CylesListBTN, &QToolButton::clicked, this, &ReportCyclesSelectionWidget::openCycleList);
}

ReportCyclesSelectionWidget::~ReportCyclesSelectionWidget() = default;

void ReportCyclesSelectionWidget::copyCycleCache()
{
    ProjectContext& ctx = projectContext();
    // Without a connection the earlier copy stays, and the combos are refilled from it.
    if (!ctx.checkConnectionOr(QStringLiteral("\nНе установлено соединение с базой данных\n")))
        return;
    cycleOrder = ctx.cycleOrder();
    cycleTexts = ctx.cycles();
}

void ReportCyclesSelectionWidget::reloadCycles()
{
    copyCycleCache();
    ui->BaseCycleCombo->clear();
    ui->CurrentCycleCombo->clear();
    for (int id : cycleOrder) {
        const QString text = cycleTexts.value(id).mid(0, 4).join(QLatin1Char(' '));
        ui->BaseCycleCombo->addItem(text, id);
        ui->CurrentCycleCombo->addItem(text, id);
    }
    const ProjectContext& ctx = projectContext();
    selectStartingCycles(ui->BaseCycleCombo, ui->CurrentCycleCombo, ctx.BaseCycleID, ctx.CurrentCycleID);
    for (QComboBox* combo : {ui->BaseCycleCombo, ui->CurrentCycleCombo})
        fitComboToItems(combo, 200);
}

QList<int> ReportCyclesSelectionWidget::cycleRange()
{
    range.clear();
    if (ui->BaseCycleCombo->currentIndex() < 0 || ui->CurrentCycleCombo->currentIndex() < 0)
        return range;
    int first = ui->BaseCycleCombo->currentData().toInt();
    int last = ui->CurrentCycleCombo->currentData().toInt();
    // Both combos follow cycleOrder, so their indexes compare as positions in time: picks at rows
    // 3 and 1 are swapped to run from row 1 to row 3.
    if (ui->BaseCycleCombo->currentIndex() > ui->CurrentCycleCombo->currentIndex())
        std::swap(first, last);
    for (int id : cycleIdsBetween(cycleOrder, first, last))
        range << id;
    return range;
}

void ReportCyclesSelectionWidget::openCycleList()
{
    // The list is reloaded only when the dialog reports true; a reload sets both combos anew.
    if (runCatalogListDialog(this, QStringLiteral("Циклы измерений"), new CyclesListForm))
        reloadCycles();
}
