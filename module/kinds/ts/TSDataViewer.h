#pragma once

#include <QDialog>
#include <memory>

class QStandardItemModel;
class TSDataChartJK;
class TSMeasure;
namespace Ui { class TSDataViewerClass; }

// One measurement of a thermometric well: its depths and temperatures beside
// its chart with what the import validation found. Changes nothing.
class TSDataViewer : public QDialog
{
    Q_OBJECT
public:
    explicit TSDataViewer(QWidget* parent = nullptr);
    ~TSDataViewer() override;

    // Fills the table and the chart; a null measurement changes nothing.
    void showMeasure(TSMeasure* measure);

    QStandardItemModel* dataModel() const { return model; }
    TSDataChartJK* dataChart() const { return chart; }

public slots:
    // Renders the chart again at the label's current size.
    void updateChart();

private:
    std::unique_ptr<Ui::TSDataViewerClass> ui;
    QStandardItemModel* model;
    TSDataChartJK* chart;
    TSMeasure* measure = nullptr;
};
