#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class JKQTBasePlotter;

// Draws a plot with QCustomPlot into an image of exactly the given size.
QImage renderChart(const JKQTBasePlotter& plot, const QSize& size);

// The pixel position of a plot coordinate on a primary axis in a picture of that size.
double chartPixel(const JKQTBasePlotter& plot, const QSize& size, Qt::Orientation axis, double value);

// A graph title as drawn: "\_" is a plain underscore, other markup is kept.
QString plainChartTitle(const QString& title);
