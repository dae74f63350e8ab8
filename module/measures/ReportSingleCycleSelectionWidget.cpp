/*
 * Fills a combo with cycles, each item showing the cycle's texts and carrying its id as data. The
 * constructor and an accepted cycle list dialog both go through reload, which needs the widgets
 * made by setupUi.
 */
#include "measures/ReportSingleCycleSelectionWidget.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "measures/CatalogDialogs.h"
#include "measures/CyclesListForm.h"
#include "ui_ReportSingleCycleSelectionWidget.h"

ReportSingleCycleSelectionWidget::ReportSingleCycleSelectionWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui::ReportSingleCycleSelectionWidgetClass)
{
    ui->setupUi(this);
    reload();
    connect(ui->CylesListBTN, &QToolButton::clicked, this, &ReportSingleCycleSelectionWidget::showCyclesList);
}

ReportSingleCycleSelectionWidget::~ReportSingleCycleSelectionWidget()
{
    delete ui;
}

void ReportSingleCycleSelectionWidget::reload()
{
    ProjectContext& ctx = projectContext();
    if (ctx.checkConnectionOr(QStringLiteral("\nНе установлено соединение с базой данных\n")))
        m_cycles = ctx.cycles();
    // Clearing drops the user's choice: after a reload the project's current cycle is selected
    // again.
    ui->CurrentCycleCombo->clear();
    for (auto it = m_cycles.cbegin(); it != m_cycles.cend(); ++it)
        ui->CurrentCycleCombo->addItem(it.value().join(QLatin1Char(' ')), it.key());
    const int current = ui->CurrentCycleCombo->findData(ctx.CurrentCycleID);
    // findData gives -1 when the current cycle is not listed; the combo then stays on its first
    // item, or on none if empty.
    if (current >= 0)
        ui->CurrentCycleCombo->setCurrentIndex(current);
}

QComboBox* ReportSingleCycleSelectionWidget::cycleCombo() const
{
    return ui->CurrentCycleCombo;
}

void ReportSingleCycleSelectionWidget::showCyclesList()
{
    if (runCatalogListDialog(this, QStringLiteral("Циклы измерений"), new CyclesListForm))
        reload();
}
