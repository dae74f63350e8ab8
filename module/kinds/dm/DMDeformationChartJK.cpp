#include "kinds/dm/DMDeformationChartJK.h"

#include "measures/MeasureChartJK.h"

#include <algorithm>
#include <limits>

namespace dmchart {

std::pair<size_t, size_t> addSeriesColumns(JKQTPDatastore* store, const QMap<QDateTime, double>& series,
                                           const QString& xName, const QString& yName, double scale)
{
    QVector<double> xs, ys;
    xs.reserve(series.size());
    ys.reserve(series.size());
    for (auto it = series.cbegin(); it != series.cend(); ++it) {
        xs.append(static_cast<double>(it.key().toMSecsSinceEpoch()));
        ys.append(it.value() * scale);
    }
    const size_t x = store->addCopiedColumn(xs, xName);
    const size_t y = store->addCopiedColumn(ys, yName);
    return {x, y};
}

QPixmap grabChart(JKQTPlotter& plotter, const QSize& size, double xMin, double xMax, double yMin, double yMax)
{
    plotter.setX(xMin, xMax);
    plotter.setY(yMin, yMax);
    plotter.resize(size);
    JKQTBasePlotter* base = plotter.getPlotter();
    base->zoomToFit(true, true, false, false, 1.05, 1.05);
    return QPixmap::fromImage(base->grabPixelImage(size, false));
}

void setUpDateAxis(JKQTPlotter& plotter)
{
    JKQTPCoordinateAxis* x = plotter.getXAxis();
    x->setTickLabelType(JKQTPCALabelType(7));
    x->setTickDateTimeFormat(QStringLiteral("MM.yy"));
    x->setAxisLabel(QStringLiteral("Дата"));
}

} // namespace dmchart

DMDeformationChartJK::DMDeformationChartJK(QObject* parent)
    : QObject(parent),
      plotter(nullptr),
      datastore(plotter.getDatastore()),
      size(-1, -1),
      xMin(std::numeric_limits<double>::infinity()),
      yMin(std::numeric_limits<double>::infinity()),
      xMax(-std::numeric_limits<double>::infinity()),
      yMax(-std::numeric_limits<double>::infinity())
{
}

void DMDeformationChartJK::extendRange(const QMap<QDateTime, double>& series, QDateTime& first, QDateTime& last,
                                       double& minimum, double& maximum)
{
    widenChartRange(series, xMin, xMax, yMin, yMax, first, last, minimum, maximum);
}

void DMDeformationChartJK::setSeries(const QMap<QDateTime, double>& series)
{
    QDateTime first, last;
    double minimum, maximum;
    extendRange(series, first, last, minimum, maximum);
    const auto columns = dmchart::addSeriesColumns(datastore, series, QStringLiteral("Дата"),
                                                   QStringLiteral("Вертикальное перемещение"), 1000.0);

    auto* line = new JKQTPXYLineGraph(&plotter);
    line->setXColumn(columns.first);
    line->setYColumn(columns.second);
    line->setSymbolType(JKQTPGraphSymbols(55));
    line->setSymbolSize(4);
    line->setTitle(QStringLiteral("Вертикальное перемещение,мм"));

    auto* labels = new JKQTPXYGraphLabels(LabelContentsDefaultType(1), &plotter);
    labels->setXColumn(columns.first);
    labels->setYColumn(columns.second);
    labels->setLabelPosition(JKQTPGraphLabelPosition(3));
    labels->setTextFontSize(8);
    labels->setDrawLabelBoxFrame(false);
    labels->setYDefaultConverter(JKQTPGraphLabelConverterType(0));

    plotter.resize(size);
    JKQTBasePlotter* base = plotter.getPlotter();
    base->addGraphOnTop(line);
    base->addGraphOnTop(labels);

    dmchart::setUpDateAxis(plotter);
    JKQTPCoordinateAxis* y = plotter.getYAxis();
    y->setAxisLabel(QStringLiteral("Вертикальное перемещение, мм"));
    y->setLabelFontSize(8);

    JKQTPKey* key = base->getMainKey();
    key->setVisible(true);
    key->setPosition(JKQTPKeyPositions(0x4410));
}

void DMDeformationChartJK::setTrend(const QMap<QDateTime, double>& trend)
{
    QDateTime first, last;
    double minimum, maximum;
    extendRange(trend, first, last, minimum, maximum);
    const auto columns =
        dmchart::addSeriesColumns(datastore, trend, QStringLiteral("Дата"), QStringLiteral("Тренд"), 1000.0);
    auto* line = new JKQTPXYLineGraph(&plotter);
    line->setXColumn(columns.first);
    line->setYColumn(columns.second);
    line->setSymbolType(JKQTPGraphSymbols(55));
    line->setSymbolSize(1);
    line->setLineWidth(0.8);
    line->setTitle(QStringLiteral("Тренд"));
    plotter.getPlotter()->addGraphOnTop(line);
}

QPixmap DMDeformationChartJK::grabImage()
{
    return dmchart::grabChart(plotter, size, xMin, xMax, yMin, yMax);
}
