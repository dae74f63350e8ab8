/*
 * Embeds the palette editor and hands out its current palette as a copy.
 */
#include "reports/ReportColorMapSelectionWidget.h"

#include "contours/ColorMapWidget.h"
#include "ui_ReportColorMapSelectionWidget.h"

ReportColorMapSelectionWidget::ReportColorMapSelectionWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui::ReportColorMapSelectionWidgetClass)
{
    ui->setupUi(this);
}

ReportColorMapSelectionWidget::~ReportColorMapSelectionWidget() = default;

ColorMapWidget* ReportColorMapSelectionWidget::colorMap() const
{
    return ui->ColorMap;
}

LevelMap ReportColorMapSelectionWidget::selectedLevelMap()
{
    // Without a current palette the copy kept from the last call is returned, or a default
    // LevelMap if there was none.
    if (const LevelMap* current = ui->ColorMap->currentMap)
        m_selected = *current;
    return m_selected;
}
