/*
 * Shows the defects-only check box and reports whether it is ticked.
 */
#include "reports/ReportDefectOnliCheckWidget.h"

#include "ui_ReportDefectOnliCheckWidget.h"

ReportDefectOnliCheckWidget::ReportDefectOnliCheckWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui::ReportDefectOnliCheckWidgetClass)
{
    ui->setupUi(this);
}

ReportDefectOnliCheckWidget::~ReportDefectOnliCheckWidget() = default;

bool ReportDefectOnliCheckWidget::defectsOnly() const
{
    // A partly checked box would count as off.
    return ui->DefectOnly->checkState() == Qt::Checked;
}
