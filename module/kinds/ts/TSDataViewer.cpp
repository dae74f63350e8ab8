/*
 * Shows one measurement in a dialog as a table beside a chart. showMeasure fills the model, takes
 * the chart through its drawing steps and puts the rendered picture into the label. updateChart
 * adds no graphs: it renders those already built again, at the label's present size.
 */
#include "kinds/ts/TSDataViewer.h"

#include "core/DecimalValue.h"
#include "kinds/ts/TSDataChartJK.h"
#include "kinds/ts/TSMeasure.h"
#include "ui_TSDataViewer.h"
#include "core/WholeTexts.h"

#include <QHeaderView>
#include <QStandardItemModel>

// The model and the chart have the dialog as parent, so Qt deletes them with it; ui is not a
// QObject and is held by the unique_ptr.
TSDataViewer::TSDataViewer(QWidget* parent)
    : QDialog(parent), ui(new Ui::TSDataViewerClass), model(new QStandardItemModel(this)), chart(new TSDataChartJK(this))
{
    ui->setupUi(this);
    model->setHorizontalHeaderLabels({QStringLiteral("Глубина, м"), QStringLiteral("Температура, °C")});
    ui->DataView->setModel(model);
    ui->DataView->setAlternatingRowColors(false);
    ui->DataView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->DataView->horizontalHeader()->setStretchLastSection(true);
    ui->DataView->verticalHeader()->hide();
    keepHeaderTitlesWhole(ui->DataView->horizontalHeader());
    connect(ui->CloseBTN, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here because the unique_ptr needs the complete Ui class to delete it.
TSDataViewer::~TSDataViewer() = default;

void TSDataViewer::showMeasure(TSMeasure* m)
{
    if (!m)
        return;
    measure = m;
    // Removing the rows keeps the header labels set in the constructor; clear() would drop them as
    // well.
    model->removeRows(0, model->rowCount());
    const DepthProfile series = m->seriesMap();
    for (auto it = series.constBegin(); it != series.constEnd(); ++it) {
        auto* depth = new QStandardItem(decimal::entered(it.key(), 2));
        auto* temperature = new QStandardItem(decimal::entered(it.value(), 2));
        depth->setEditable(false);
        temperature->setEditable(false);
        model->appendRow({depth, temperature});
    }
    ui->DataView->resizeColumnsToContents();

    if (!series.isEmpty()) {
        chart->imageSize = ui->Diagramm->geometry().size();
        chart->plotter.resize(chart->imageSize);
        chart->chartedSeries = series;
        chart->plotSeries();
        chart->plotFlaggedPoints(m->outliers, m->steepGradients);
        chart->plotDepthLimits(m->criterionFrom, m->criterionTo);
        chart->plotWeightedMeans(m->currentMean, m->previousMean);
        ui->Diagramm->setPixmap(chart->renderPixmap());
        ui->Diagramm->setScaledContents(true);
    } else {
        ui->Diagramm->clear();
        ui->Diagramm->setText(QStringLiteral("Нет данных для отображения"));
    }
    setWindowTitle(QStringLiteral("Просмотр данных измерения: ") + m->elementName);
    updateChart();
}

void TSDataViewer::updateChart()
{
    if (!chart || !measure || chart->chartedSeries.isEmpty())
        return;
    const QSize size = ui->Diagramm->geometry().size();
    // A label 10 pixels or less wide or high leaves no room for a chart, so the picture it has
    // stays.
    if (size.width() <= 10 || size.height() <= 10)
        return;
    chart->imageSize = size;
    chart->plotter.resize(size);
    ui->Diagramm->setPixmap(chart->renderPixmap());
}
