#pragma once

#include "contours/LevelMap.h"

#include <QWidget>

#include <memory>

class ColorMapWidget;
namespace Ui { class ReportColorMapSelectionWidgetClass; }

// The colour scale of a report, chosen or edited in the embedded palette editor.
class ReportColorMapSelectionWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ReportColorMapSelectionWidget(QWidget* parent = nullptr);
    ~ReportColorMapSelectionWidget() override;

    ColorMapWidget* colorMap() const;
    // A copy of the palette selected in the editor (levels, bounds, name, id).
    LevelMap selectedLevelMap();

    std::unique_ptr<Ui::ReportColorMapSelectionWidgetClass> ui;

private:
    LevelMap m_selected;
};
