/*
 * Translates a plot into a temporary QCustomPlot canvas, then either paints that canvas into an
 * image or asks it where a value lands. Both uses go through buildCanvas, so positions and
 * pictures follow the same layout. It sets up the primary axes, then the secondary ones, then adds
 * the elements in order, and moves an outside key last. A canvas lives for one call, and nothing
 * is written back to the plot.
 */
#include "ChartRenderer.h"

#include "jkqtplotter.h"

#include <qcustomplot.h>

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Symbols without a case of their own are drawn as a filled disc.
QCPScatterStyle::ScatterShape shapeOf(JKQTPGraphSymbols symbol)
{
    switch (symbol) {
    case JKQTPNoSymbol: return QCPScatterStyle::ssNone;
    case JKQTPSymbolCross: return QCPScatterStyle::ssCross;
    case JKQTPSymbolRect: return QCPScatterStyle::ssSquare;
    case JKQTPSymbolTriangle: return QCPScatterStyle::ssTriangle;
    default: return QCPScatterStyle::ssDisc;
    }
}

// QCustomPlot's date ticker counts seconds; the columns hold milliseconds.
double axisKey(const JKQTPCoordinateAxis& axis, double value)
{
    return axis.showsDateTimes() ? value / 1000.0 : value;
}

void setUpAxis(QCPAxis* target, const JKQTPCoordinateAxis& axis, const JKQTPRange& range)
{
    target->setLabel(axis.getAxisLabel());
    QFont font = target->labelFont();
    font.setPointSizeF(axis.getLabelFontSize());
    target->setLabelFont(font);
    target->setRangeReversed(axis.getInverted());
    // Other axes keep QCustomPlot's default number ticker.
    if (axis.showsDateTimes()) {
        QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
        ticker->setDateTimeFormat(axis.getTickDateTimeFormat());
        target->setTicker(ticker);
    }
    // QCustomPlot ignores a range whose ends are equal and keeps its default,
    // where a lone value falls off the picture: such a range is drawn about it.
    JKQTPRange shown = range;
    // The range 5000 to 5000 becomes 4995 to 5005, and 0 to 0 becomes -1 to 1. This happens before
    // axisKey, so on a date axis the widening is in milliseconds. Infinite or NaN ends are passed
    // on as they are.
    if (shown.min == shown.max && std::isfinite(shown.min)) {
        const double half = std::max(std::fabs(shown.min) * 1e-3, 1.0);
        shown = JKQTPRange{shown.min - half, shown.max + half};
    }
    target->setRange(axisKey(axis, shown.min), axisKey(axis, shown.max));
}

bool keyOutside(JKQTPKeyPositions flags)
{
    return (flags & 0x1000) != 0;
}

// Positions other than the two listed go to the top left.
Qt::Alignment keyCorner(JKQTPKeyPositions flags)
{
    switch (flags) {
    case JKQTPKeyInsideTopRightFlags: return Qt::AlignTop | Qt::AlignRight;
    case JKQTPKeyInsideBottomLeftFlags: return Qt::AlignBottom | Qt::AlignLeft;
    default: return Qt::AlignTop | Qt::AlignLeft;
    }
}

// Whether the key's entries, filled row by row into that many columns, fit
// the width (each column as wide as its widest entry).
bool keyFits(const QCPLegend& legend, int columns, int width)
{
    // Entries of widths 50, 80 and 60 in two columns give column widths 60 and 80, as the third
    // entry wraps into the first column. The total is then 140 plus one spacing and the margins.
    // The column count must be at least 1, because it is used as a divisor.
    QVector<int> widths(columns, 0);
    for (int i = 0; i < legend.itemCount(); ++i)
        widths[i % columns] = std::max(widths[i % columns], legend.item(i)->minimumOuterSizeHint().width());
    int total = legend.margins().left() + legend.margins().right() + (columns - 1) * legend.columnSpacing();
    for (int w : widths)
        total += w;
    return total <= width;
}

// A key outside the plot area hides no curve: beside the plot at the right,
// or under it in as many columns as the picture's width holds. Its entries
// are written at the size of the axis labels.
void placeKeyOutside(QCustomPlot& canvas, JKQTPKeyPositions flags, const QSize& size)
{
    QCPLegend* legend = canvas.legend;
    // Taking the key out of the layout inside the plot area does not delete it, so it can go into
    // the outer grid below.
    canvas.axisRect()->insetLayout()->take(legend);
    canvas.plotLayout()->simplify();
    // Font and icon size are set before the search for a column count, because the minimum widths
    // that keyFits adds up depend on both.
    QFont font = legend->font();
    font.setPointSizeF(canvas.xAxis->labelFont().pointSizeF());
    legend->setFont(font);
    for (int i = 0; i < legend->itemCount(); ++i)
        legend->item(i)->setFont(font);
    legend->setIconSize(20, 10);
    if ((flags & 0x0200) != 0) {
        // Starts with all entries in one row and drops a column at a time until they fit. A single
        // column is accepted even if it is wider than the picture.
        int columns = std::max(1, legend->itemCount());
        while (columns > 1 && !keyFits(*legend, columns, size.width()))
            --columns;
        legend->setWrap(columns);
        // Entries run along a row before wrapping to the next, the same order keyFits assumes. The
        // second argument rearranges the entries already present.
        legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
        canvas.plotLayout()->addElement(1, 0, legend);
        // The tiny stretch factor holds the row near its minimum height and leaves the remaining
        // space to the plot.
        canvas.plotLayout()->setRowStretchFactor(1, 0.001);
    } else {
        canvas.plotLayout()->addElement(0, 1, legend);
        canvas.plotLayout()->setColumnStretchFactor(1, 0.001);
    }
}

} // namespace

QString plainChartTitle(const QString& title)
{
    QString text = title;
    text.replace(QStringLiteral("\\_"), QStringLiteral("_"));
    return text;
}

namespace {

// Builds the plot on the canvas: axes, key and every element in adding order.
void buildCanvas(QCustomPlot& canvas, const JKQTBasePlotter& plot, const QSize& size)
{
    // A widget that was never shown gets no resize event yet, so the viewport is set by hand to
    // make the layout use this size.
    canvas.resize(size);
    canvas.setViewport(QRect(QPoint(0, 0), size));
    const JKQTPCoordinateAxis& xAxis = *plot.getXAxis();
    const JKQTPCoordinateAxis& yAxis = *plot.getYAxis();
    const JKQTPDatastore& store = *plot.getDatastore();
    setUpAxis(canvas.xAxis, xAxis, JKQTPRange{plot.getXMin(), plot.getXMax()});
    setUpAxis(canvas.yAxis, yAxis, JKQTPRange{plot.getYMin(), plot.getYMax()});

    const JKQTPKey& key = *plot.getMainKey();
    canvas.legend->setVisible(key.getVisible());
    // Inset element 0 is the key, which QCustomPlot places inside the plot area by default.
    if (!keyOutside(key.getPosition()))
        canvas.axisRect()->insetLayout()->setInsetAlignment(0, keyCorner(key.getPosition()));

    // Filled in the order of the plot's secondary axes, so a position in this list equals the
    // index from addSecondaryYAxis.
    QVector<QCPAxis*> secondary;
    for (int i = 0; i < plot.getSecondaryYAxisCount(); ++i) {
        const JKQTPVerticalAxis* a = plot.getSecondaryYAxis(i);
        QCPAxis* target = canvas.axisRect()->addAxis(QCPAxis::atRight);
        target->setLabel(a->getAxisLabel());
        QFont labelFont = target->labelFont();
        labelFont.setPointSizeF(a->getLabelFontSize());
        target->setLabelFont(labelFont);
        target->setBasePen(QPen(a->getColor()));
        target->setTickPen(QPen(a->getColor()));
        target->setSubTickPen(QPen(a->getColor()));
        target->setLabelColor(a->getColor());
        target->setTickLabelColor(a->getColor());
        target->setRange(a->getMin(), a->getMax());
        target->setRangeReversed(a->getInverted());
        target->grid()->setVisible(a->getShowGrid());
        target->grid()->setZeroLinePen(a->getShowZeroAxis() ? target->grid()->zeroLinePen() : Qt::NoPen);
        secondary.append(target);
    }

    for (int g = 0; g < plot.getGraphCount(); ++g) {
        const JKQTPPlotElement* element = plot.getGraph(g);
        if (const auto* rect = dynamic_cast<const JKQTPGeoRectangle*>(element)) {
            // Items and graphs register with the canvas, which deletes them, so nothing here is
            // freed by hand.
            auto* item = new QCPItemRect(&canvas);
            // The plot stores a centre and a size, the item needs corners. Centre (10, 5) with
            // width 4 and height 2 gives top left (8, 6) and bottom right (12, 4).
            item->topLeft->setCoords(rect->getCenterX() - rect->getWidth() / 2, rect->getCenterY() + rect->getHeight() / 2);
            item->bottomRight->setCoords(rect->getCenterX() + rect->getWidth() / 2,
                                         rect->getCenterY() - rect->getHeight() / 2);
            item->setBrush(QBrush(rect->getFillColor()));
            // A fully transparent line colour means no outline at all.
            item->setPen(rect->getLineColor().alpha() == 0 ? QPen(Qt::NoPen) : QPen(rect->getLineColor()));
            item->setClipToAxisRect(true);
            continue;
        }
        if (const auto* image = dynamic_cast<const JKQTPImage*>(element)) {
            auto* item = new QCPItemPixmap(&canvas);
            // The first row lies at the lower edge.
            item->setPixmap(QPixmap::fromImage(image->getImage().mirrored(false, true)));
            item->setScaled(true, Qt::IgnoreAspectRatio);
            // The image's x and y name its lower left corner. An image at (0, 0) of width 10 and
            // height 5 runs from top left (0, 5) to bottom right (10, 0), and ignoring the aspect
            // ratio makes it fill that rectangle.
            item->topLeft->setCoords(image->getX(), image->getY() + image->getHeight());
            item->bottomRight->setCoords(image->getX() + image->getWidth(), image->getY());
            continue;
        }
        if (const auto* geoText = dynamic_cast<const JKQTPGeoText*>(element)) {
            auto* item = new QCPItemText(&canvas);
            QFont font = canvas.font();
            font.setPointSizeF(geoText->getFontSize());
            item->setFont(font);
            item->setColor(geoText->getColor());
            item->setText(geoText->getText());
            item->position->setCoords(geoText->getX(), geoText->getY());
            item->setPositionAlignment(Qt::AlignCenter);
            continue;
        }
        const auto* xy = dynamic_cast<const JKQTPXYGraph*>(element);
        if (!xy)
            continue;
        const QVector<double> xs = store.getColumn(xy->getXColumn());
        const QVector<double> ys = store.getColumn(xy->getYColumn());
        // Columns of unequal length are paired up to the end of the shorter one.
        const int n = std::min(xs.size(), ys.size());

        if (const auto* line = dynamic_cast<const JKQTPXYLineGraph*>(element)) {
            // An index outside the secondary list, such as -1, falls back to the primary y axis.
            QCPAxis* valueAxis = secondary.value(xy->getYAxisRef(), canvas.yAxis);
            QCPGraph* graph = canvas.addGraph(canvas.xAxis, valueAxis);
            QVector<double> keys(n), values(n);
            for (int i = 0; i < n; ++i) {
                keys[i] = axisKey(xAxis, xs[i]);
                values[i] = ys[i];
            }
            // The last argument tells QCustomPlot that the keys are already in ascending order, so
            // the points go in as the columns give them, without sorting.
            graph->setData(keys, values, true);
            QPen pen(line->getColor());
            pen.setWidthF(line->getLineWidth());
            // Qt draws a pen of width 0 as a one pixel line, so hiding the line needs the style
            // NoPen.
            pen.setStyle(line->getLineWidth() > 0 ? line->getLineStyle() : Qt::NoPen);
            graph->setPen(pen);
            graph->setScatterStyle(QCPScatterStyle(shapeOf(line->getSymbolType()), line->getColor(),
                                                   line->getColor(), line->getSymbolSize() * 1.5));
            graph->setName(plainChartTitle(line->getTitle()));
            // An untitled curve is still drawn but gets no entry in the key.
            if (line->getTitle().isEmpty())
                graph->removeFromLegend();
        } else if (const auto* labels = dynamic_cast<const JKQTPXYGraphLabels*>(element)) {
            QFont font = canvas.font();
            font.setPointSizeF(labels->getTextFontSize());
            for (int i = 0; i < n; ++i) {
                // An item cannot be placed at a NaN or infinite coordinate, so such points get no
                // label.
                if (!std::isfinite(xs[i]) || !std::isfinite(ys[i]))
                    continue;
                auto* text = new QCPItemText(&canvas);
                text->setFont(font);
                text->setColor(labels->getColor());
                // The text comes from the raw column values, while the position below is converted
                // to the axis unit.
                text->setText(labels->labelText(xs[i], ys[i]));
                text->position->setCoords(axisKey(xAxis, xs[i]), ys[i]);
                // The alignment names the part of the text that sits on the point: with its bottom
                // edge there, the text stands above.
                text->setPositionAlignment(labels->getLabelPosition() == JKQTPGraphLabelAbove
                                               ? (Qt::AlignBottom | Qt::AlignHCenter)
                                               : Qt::AlignCenter);
                if (labels->getDrawLabelBoxFrame())
                    text->setPen(QPen(labels->getColor()));
            }
        }
    }

    // The key has entries only once the graphs are added, and the column count depends on them, so
    // this has to come last.
    if (key.getVisible() && keyOutside(key.getPosition()))
        placeKeyOutside(canvas, key.getPosition(), size);
}

} // namespace

double chartPixel(const JKQTBasePlotter& plot, const QSize& size, Qt::Orientation axis, double value)
{
    QCustomPlot canvas;
    buildCanvas(canvas, plot, size);
    canvas.replot(QCustomPlot::rpImmediateRefresh);  // lays the plot out at that size
    return axis == Qt::Horizontal ? canvas.xAxis->coordToPixel(value) : canvas.yAxis->coordToPixel(value);
}

QImage renderChart(const JKQTBasePlotter& plot, const QSize& size)
{
    QCustomPlot canvas;
    buildCanvas(canvas, plot, size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined content, so it is filled before anything is drawn on it.
    image.fill(Qt::white);
    QCPPainter painter(&image);
    canvas.toPainter(&painter, size.width(), size.height());
    // Painting has to be finished before the image is handed to the caller, while the painter
    // object itself still exists.
    painter.end();
    return image;
}
