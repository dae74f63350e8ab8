#include "reports/ReportLegend.h"

#include "contours/LevelMap.h"
#include "docx/DocxTable.h"

namespace ReportLegend {

bool levelColour(const LevelMap& scale, double value, QColor* colour)
{
    if (value > scale.max || value < scale.min)
        return false;
    for (const LevelEntry& level : scale.entries) {
        if (level.min <= value && value < level.max) {
            *colour = QColor(level.color.red(), level.color.green(), level.color.blue());
            return true;
        }
    }
    return false;
}

void writeLegend(DocxTable& table, const LevelMap& scale)
{
    const int count = scale.entries.size();
    while (table.columnCount() < count + 1) {
        const int before = table.columnCount();
        table.appendColumn();
        if (table.columnCount() == before)
            break;
    }
    for (int j = 1; j <= count; ++j) {
        const LevelEntry& level = scale.entries.at(j - 1);
        table.setCellText(0, j, QString::number(level.min, 'f', 1));
        table.setCellText(1, j, QString::number(level.max, 'f', 1));
        table.setCellShading(2, j, level.color.red(), level.color.green(), level.color.blue());
    }
}

} // namespace ReportLegend
