#pragma once

#include <QImage>

#include "jkqtpenums.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <cstddef>

class JKQTBasePlotter;

// One drawable of a plot. A graph added to a plotter belongs to it (it is made
// the plotter's child when it has no parent) and is drawn in adding order.
class JKQTPPlotElement : public QObject
{
public:
    explicit JKQTPPlotElement(QObject* parent = nullptr) : QObject(parent) {}

    // The class name tests read from the record ("JKQTPXYLineGraph", ...).
    virtual const char* graphClassName() const = 0;

    // The key entry. "_{...}" and "^{...}" are markup; "\_" is a plain underscore.
    // A graph without a title has no key entry.
    void setTitle(const QString& title) { m_title = title; }
    QString getTitle() const { return m_title; }

    // A graph never given a colour gets the next colour of the default
    // sequence when it is added.
    void setColor(const QColor& color) { m_color = color; }
    QColor getColor() const { return m_color; }

private:
    QString m_title;
    QColor m_color;
};

// A graph over two columns of the plotter's datastore.
class JKQTPXYGraph : public JKQTPPlotElement
{
public:
    using JKQTPPlotElement::JKQTPPlotElement;

    void setXColumn(size_t column) { m_xColumn = column; }
    void setYColumn(size_t column) { m_yColumn = column; }
    size_t getXColumn() const { return m_xColumn; }
    size_t getYColumn() const { return m_yColumn; }
    // The y axis the graph is drawn against: -1 the primary one, else the
    // index addSecondaryYAxis returned.
    void setYAxisRef(int ref) { m_yAxisRef = ref; }
    int getYAxisRef() const { return m_yAxisRef; }

private:
    size_t m_xColumn = static_cast<size_t>(-1);
    size_t m_yColumn = static_cast<size_t>(-1);
    int m_yAxisRef = -1;
};

// Points joined by a line, each with a symbol.
class JKQTPXYLineGraph : public JKQTPXYGraph
{
public:
    using JKQTPXYGraph::JKQTPXYGraph;
    const char* graphClassName() const override { return "JKQTPXYLineGraph"; }

    void setSymbolType(JKQTPGraphSymbols symbol) { m_symbol = symbol; }
    JKQTPGraphSymbols getSymbolType() const { return m_symbol; }
    void setSymbolSize(double size) { m_symbolSize = size; }
    double getSymbolSize() const { return m_symbolSize; }
    void setLineWidth(double width) { m_lineWidth = width; }
    double getLineWidth() const { return m_lineWidth; }
    void setLineStyle(Qt::PenStyle style) { m_lineStyle = style; }
    Qt::PenStyle getLineStyle() const { return m_lineStyle; }

private:
    JKQTPGraphSymbols m_symbol = JKQTPSymbolFilledCircle;
    double m_symbolSize = 12;
    double m_lineWidth = 2;
    Qt::PenStyle m_lineStyle = Qt::SolidLine;
};

// A text label at every point of two columns, showing one of its values.
class JKQTPXYGraphLabels : public JKQTPXYGraph
{
public:
    explicit JKQTPXYGraphLabels(LabelContentsDefaultType contents = LabelContentsYValue, QObject* parent = nullptr)
        : JKQTPXYGraph(parent), m_contents(contents)
    {
    }
    const char* graphClassName() const override { return "JKQTPXYGraphLabels"; }

    LabelContentsDefaultType getLabelContents() const { return m_contents; }
    void setLabelPosition(JKQTPGraphLabelPosition position) { m_position = position; }
    JKQTPGraphLabelPosition getLabelPosition() const { return m_position; }
    void setTextFontSize(double size) { m_fontSize = size; }
    double getTextFontSize() const { return m_fontSize; }
    void setDrawLabelBoxFrame(bool draw) { m_frame = draw; }
    bool getDrawLabelBoxFrame() const { return m_frame; }
    void setYDefaultConverter(JKQTPGraphLabelConverterType converter) { m_converter = converter; }
    JKQTPGraphLabelConverterType getYDefaultConverter() const { return m_converter; }

    // The text of one label for the point (x, y).
    QString labelText(double x, double y) const;

private:
    LabelContentsDefaultType m_contents;
    JKQTPGraphLabelPosition m_position = JKQTPGraphLabelCentred;
    double m_fontSize = 10;
    bool m_frame = true;
    JKQTPGraphLabelConverterType m_converter = JKQTPGraphLabelDefaultConverter;
};

// A rectangle in plot coordinates, given by its centre and size.
class JKQTPGeoRectangle : public JKQTPPlotElement
{
public:
    explicit JKQTPGeoRectangle(QObject* parent = nullptr) : JKQTPPlotElement(parent) { setColor(Qt::black); }
    const char* graphClassName() const override { return "JKQTPGeoRectangle"; }

    void setCenter(double x, double y) { m_x = x; m_y = y; }
    void setSize(double width, double height) { m_width = width; m_height = height; }
    double getCenterX() const { return m_x; }
    double getCenterY() const { return m_y; }
    double getWidth() const { return m_width; }
    double getHeight() const { return m_height; }
    void setDrawMode(int mode) { m_drawMode = mode; }
    int getDrawMode() const { return m_drawMode; }
    void setFillColor(const QColor& color) { m_fill = color; }
    QColor getFillColor() const { return m_fill; }
    // The outline; a transparent colour draws none.
    void setLineColor(const QColor& color) { setColor(color); }
    QColor getLineColor() const { return getColor(); }

private:
    double m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    int m_drawMode = 0;
    QColor m_fill = Qt::transparent;
};

// A picture in plot coordinates: (x, y) is its lower left corner, and its
// first row lies at the lower edge. Transparent pixels show what lies below.
class JKQTPImage : public JKQTPPlotElement
{
public:
    explicit JKQTPImage(QObject* parent = nullptr) : JKQTPPlotElement(parent) { setColor(Qt::transparent); }
    const char* graphClassName() const override { return "JKQTPImage"; }

    void setImage(const QImage& image) { m_image = image; }
    QImage getImage() const { return m_image; }
    void setX(double x) { m_x = x; }
    void setY(double y) { m_y = y; }
    void setWidth(double width) { m_width = width; }
    void setHeight(double height) { m_height = height; }
    double getX() const { return m_x; }
    double getY() const { return m_y; }
    double getWidth() const { return m_width; }
    double getHeight() const { return m_height; }

private:
    QImage m_image;
    double m_x = 0, m_y = 0, m_width = 0, m_height = 0;
};

// A text centred at a point in plot coordinates.
class JKQTPGeoText : public JKQTPPlotElement
{
public:
    explicit JKQTPGeoText(QObject* parent = nullptr) : JKQTPPlotElement(parent) { setColor(Qt::black); }
    const char* graphClassName() const override { return "JKQTPGeoText"; }

    void setText(const QString& text) { m_text = text; }
    QString getText() const { return m_text; }
    void setX(double x) { m_x = x; }
    void setY(double y) { m_y = y; }
    double getX() const { return m_x; }
    double getY() const { return m_y; }
    void setFontSize(double size) { m_fontSize = size; }
    double getFontSize() const { return m_fontSize; }

private:
    QString m_text;
    double m_x = 0, m_y = 0;
    double m_fontSize = 10;
};
