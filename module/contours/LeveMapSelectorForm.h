#pragma once

#include <QDialog>

#include <memory>

namespace Ui { class LeveMapSelectorFormClass; }
class ColorMapWidget;

// "Выбор цветовой схемы": the palette editor with "Выбрать" (accept) and "Отмена" (reject), through
// which the project settings choose the palette of one kind of map.
class LeveMapSelectorForm : public QDialog
{
    Q_OBJECT
public:
    explicit LeveMapSelectorForm(QWidget* parent = nullptr);
    ~LeveMapSelectorForm() override;

    ColorMapWidget* colorMapWidget = nullptr;

private:
    std::unique_ptr<Ui::LeveMapSelectorFormClass> ui;
};
