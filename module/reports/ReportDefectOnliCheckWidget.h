/*
 * A condition row with a single check box, whose state is read from the box on each call and not
 * stored elsewhere.
 */
#pragma once

#include <QWidget>

#include <memory>

namespace Ui { class ReportDefectOnliCheckWidgetClass; }

// "Выводить только дефектные элементы" for the inspections report.
class ReportDefectOnliCheckWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ReportDefectOnliCheckWidget(QWidget* parent = nullptr);
    ~ReportDefectOnliCheckWidget() override;

    bool defectsOnly() const;

    std::unique_ptr<Ui::ReportDefectOnliCheckWidgetClass> ui;
};
