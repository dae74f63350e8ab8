#pragma once

#include "reports/ReportTemplate.h"
#include "reports/TemperatureReportTables.h"

#include <QList>
#include <QPair>
#include <QString>

class DocxTable;

// One of the two well tables: its variable and caption, the column of its
// first depth and the number of columns after the depths.
struct WellTable
{
    QString key;
    QString caption;
    int firstDepth;
    int trailingColumns;
};

// A text variable that gets the caption of one of the report's cycles.
struct CycleCaptionText
{
    QString key;
    QString caption;
    int ReportConditions::*cycle;
};

// What the two temperature reports of the wells of a project part share: a
// document of the colour legend, a plain table and a table by position of
// the wells, and the captions of the kind's cycles. A table is laid out with a column per
// depth; each well gets its number, position (plain table) and name, then
// the kind's cells.
template <class Well>
class TemperatureWellsReport : public ReportTemplate
{
public:
    void exportTo(const QString& outputPath) override
    {
        exportTables(outputPath,
                     {{m_key_color_map, [this](DocxTable& table) { fillColorMapTable(table); }},
                      {m_plain.key, [this](DocxTable& table) { fillWells(table, false); }},
                      {m_byPosition.key, [this](DocxTable& table) { fillWells(table, true); }}},
                     cycleCaptionTexts());
    }

    QString m_key_color_map = QStringLiteral("31_color_map");
    QList<Well> wellRows;

protected:
    // Adds the variables of the legend, the two tables and the cycle captions.
    TemperatureWellsReport(const WellTable& plain, const WellTable& byPosition, const QList<CycleCaptionText>& cycles)
        : m_plain(plain),
          m_byPosition(byPosition),
          m_cycles(cycles)
    {
        addVariable(m_key_color_map, QStringLiteral("Цветовой градиент"), QString(), TableVariable);
        addVariable(plain.key, plain.caption, QString(), TableVariable);
        addVariable(byPosition.key, byPosition.caption, QString(), TableVariable);
        for (const CycleCaptionText& text : cycles)
            addVariable(text.key, text.caption, QString(), TextVariable);
    }

    // Reads wellRows and their measurements; the depths, ascending.
    virtual QList<double> loadWells() = 0;
    // Writes the well's cells after its name.
    virtual void writeWell(DocxTable& table, int row, const TemperatureReportTables::WellRows& rows,
                           const QList<double>& depths, const Well& well) = 0;

    // Fills the wells' table, plain or by position.
    void fillWells(DocxTable& table, bool byPosition)
    {
        const QList<double> depths = loadWells();
        const WellTable& layout = byPosition ? m_byPosition : m_plain;
        TemperatureReportTables::writeDepthColumns(table, layout.firstDepth, layout.trailingColumns, depths);
        TemperatureReportTables::WellRows rows(table, byPosition);
        for (int i = 0; i < wellRows.size(); ++i) {
            const Well& well = wellRows.at(i);
            writeWell(table, rows.write(i, well.positionName, well.name), rows, depths, well);
        }
    }

private:
    // The texts written after the tables: (variable key, cycle caption).
    QList<QPair<QString, QString>> cycleCaptionTexts() const
    {
        QList<QPair<QString, QString>> texts;
        for (const CycleCaptionText& text : m_cycles)
            texts.append({text.key, cycleCaption(this->*text.cycle)});
        return texts;
    }

    WellTable m_plain;
    WellTable m_byPosition;
    QList<CycleCaptionText> m_cycles;
};
