#pragma once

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

private:
    size_t m_xColumn = static_cast<size_t>(-1);
    size_t m_yColumn = static_cast<size_t>(-1);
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
