/*
 * Places the lines of a multi-line text. mtextFlowOf gathers width, spacing and columns,
 * mtextPlaces gives each line a column and a baseline depth, and mtextBottom takes those places to
 * find the lowest point. columnStarts stays empty in mtextFlowOf, so the caller fills it before
 * mtextPlaces for column breaks to act.
 */
#include "MTextFlow.h"

#include "NcDbForeign.h"
#include "NcDbForeignOutline.h"
#include "NcDbKeptTextLayout.h"
#include "NcDbTexts.h"

#include <algorithm>

MTextFlow mtextFlowOf(const NcDbMText* m)
{
    MTextFlow flow;
    const std::vector<NcDbForeignPair> kept = ncdbKeptGroups(m);
    const NcDbMTextSpacing spacing = ncdbMTextSpacing(kept);
    flow.height = m->textHeight();
    flow.spacing = spacing.factor;
    flow.exact = spacing.exact;
    const NcDbMTextColumns columns = ncdbMTextColumns(m, kept);
    flow.columns = columns.type != 0;
    flow.width = flow.columns ? columns.width : m->width();
    flow.columnStep = flow.columns ? columns.width + columns.gutter : 0;
    // A dynamic text's columns set by hand each have their height; others all the text's.
    flow.columnHeights = columns.type == 2 && !columns.heights.empty() ? columns.heights : std::vector<double>{columns.height};
    return flow;
}

std::vector<MTextPlace> mtextPlaces(const std::vector<MTextLine>& lines, const MTextFlow& flow)
{
    std::vector<MTextPlace> places;
    places.reserve(lines.size());
    int column = 0;
    double depth = 0;
    bool columnEmpty = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const MTextLine& line = lines[i];
        const bool paragraphStart = i == 0 || lines[i - 1].paragraph != line.paragraph;
        const bool columnBreak = flow.columns && paragraphStart && i > 0
                              && std::find(flow.columnStarts.begin(), flow.columnStarts.end(), line.paragraph) != flow.columnStarts.end();
        // At height 2.5 and spacing 1 the baselines stand at 2.5, then 2.5 + 2.5 * 1.667 = 6.6675,
        // then 10.835; in a column 10 high the third line moves to the next column at 2.5.
        double next = columnEmpty ? line.height : depth + (flow.exact ? flow.height : line.height) * 1.667 * flow.spacing;
        // The very first line is never moved, so one taller than its column does not leave column
        // 0 empty.
        if (flow.columns && !columnEmpty) {
            const std::size_t k = std::min(std::size_t(column), flow.columnHeights.empty() ? 0 : flow.columnHeights.size() - 1);
            const double height = flow.columnHeights.empty() ? 0 : flow.columnHeights[k];
            if (columnBreak || (height > 0 && next > height + 1e-9)) {
                ++column;
                next = line.height;
            }
        }
        depth = next;
        columnEmpty = false;
        places.push_back({column, depth});
    }
    return places;
}

double mtextBottom(const std::vector<MTextLine>& lines, const std::vector<MTextPlace>& places, double descender)
{
    double bottom = 0;
    for (std::size_t i = 0; i < lines.size() && i < places.size(); ++i)
        bottom = std::max(bottom, places[i].depth + lines[i].height * descender);
    return bottom;
}
