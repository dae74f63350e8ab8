#include "kinds/dm/DMDeformationChartJK.h"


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

DMDeformationChartJK::DMDeformationChartJK(QObject* parent) : MeasureChartJK(parent)
{
}

// The ranges are those of the values unscaled; the picture is fitted to the graphs.
void DMDeformationChartJK::setSeries(const QMap<QDateTime, double>& series)
{
    QDateTime first, last;
    double minimum, maximum;
    extendRange(series, first, last, minimum, maximum);
    addSeriesGraphs(series, QStringLiteral("Вертикальное перемещение"),
                    QStringLiteral("Вертикальное перемещение,мм"), 1000.0);
    setUpAxes(QStringLiteral("Вертикальное перемещение, мм"));
    JKQTPKey* key = plotter.getPlotter()->getMainKey();
    key->setVisible(true);
    key->setPosition(JKQTPKeyPositions(0x4410));
}

void DMDeformationChartJK::setTrend(const QMap<QDateTime, double>& trend)
{
    QDateTime first, last;
    double minimum, maximum;
    extendRange(trend, first, last, minimum, maximum);
    addLine(trend, QStringLiteral("Тренд"), QStringLiteral("Тренд"), 1000.0, 1, 0.8);
}

QPixmap DMDeformationChartJK::grabImage()
{
    return dmchart::grabChart(plotter, size, xMin, xMax, yMin, yMax);
}
