#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class JKQTBasePlotter;

// Draws a plot with QCustomPlot into an image of exactly the given size.
QImage renderChart(const JKQTBasePlotter& plot, const QSize& size);

// A graph title as drawn: "\_" is a plain underscore, other markup is kept.
QString plainChartTitle(const QString& title);
