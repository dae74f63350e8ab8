/*
 * Works out the mean temperature between two depths and fills the headings, rows and cells of the
 * temperature tables. One template, weightedMean, serves both doubles and exact ratios; the
 * overloads of weightedMeanDepthRange hand it the number type and the matching interpolation. The
 * depth columns must be in place before WellRows is constructed by position, because it numbers
 * the columns it finds. WellRows then gives each well its row, and the cell writers put text and
 * shading into it.
 */
#include "reports/TemperatureReportTables.h"

#include "core/MeasuredValues.h"
#include "contours/LevelMap.h"
#include "core/DecimalValue.h"
#include "core/HostOutput.h"
#include "docx/DocxTable.h"
#include "reports/ReportLegend.h"
#include "reports/ReportNumbers.h"
#include "reports/ReportTables.h"

#include <cmath>

namespace TemperatureReportTables {

QString signedValueText(double value, int decimals)
{
    return measured::temperature(value, decimals).signedText(decimals);
}

namespace {

// The mean between two depths over any number type: a double, or an exact
// ratio of the readings' decimals.
template <typename Number, typename Of, typename Interpolate>
bool weightedMean(const DepthProfile& series, double fromDepth, double toDepth, Number& mean, Of of,
                  Interpolate interpolate)
{
    // Must come first: the range check below reads the first and last key, which an empty series
    // does not have.
    if (series.isEmpty())
        return false;
    const QList<double> k = series.keys();
    const QList<double> s = series.values();
    const int m = k.size();
    // A well read over part of the interval has no mean of it (printed "--"),
    // never the mean of the part it reaches.
    if (fromDepth < k.first() || toDepth > k.last())
        return false;
    const double b = fromDepth;
    const double e = toDepth;
    // An empty or reversed interval has no length to weigh by.
    if (b >= e)
        return false;
    for (int i = 0; i + 1 < m; ++i) {
        // Both ends inside one reading step: the mean of the two ends.
        if (k[i] < b && b < e && e < k[i + 1]) {
            // Example: readings at 2 and 5 m with the interval 3 to 4 m. Temperature is taken as
            // linear within a step, so the mean of the interpolated ends is the mean of the
            // interval.
            Number vb{};
            Number ve{};
            if (!interpolate(series, b, vb) || !interpolate(series, e, ve))
                return false;
            mean = (vb + ve) / of(2);
            return true;
        }
    }
    // The area under the readings and the depth it covers grow together; their quotient is the
    // mean. The indexes first and last bound the whole steps that lie inside the interval.
    Number total = of(0);
    Number length = of(0);
    int first = 0;
    int last = 0;
    for (int i = 0; i + 1 < m; ++i) {
        // An end that falls on a reading needs no partial piece, so the whole steps begin or stop
        // right at it.
        if (k[i] == b)
            first = i;
        if (k[i + 1] == e)
            last = i + 1;
        // The start lies inside this step: only the trapezoid from b down to the next reading
        // counts, and the whole steps begin there. With readings at 2, 3.5 and 5 m and the
        // interval 3 to 4 m, this piece is 0.5 m long and first becomes 1.
        if (k[i] < b && b < k[i + 1]) {
            Number vb{};
            if (!interpolate(series, b, vb))
                return false;
            total = total + (of(s[i + 1]) + vb) / of(2) * (of(k[i + 1]) - of(b));
            length = length + (of(k[i + 1]) - of(b));
            first = i + 1;
        }
        // The mirror case for the end: the piece from the reading above down to e. In the same
        // example it adds 0.5 m and sets last to 1, so no whole step is left for the loop below.
        if (k[i] < e && e < k[i + 1]) {
            Number ve{};
            if (!interpolate(series, e, ve))
                return false;
            total = total + (of(s[i]) + ve) / of(2) * (of(e) - of(k[i]));
            length = length + (of(e) - of(k[i]));
            last = i;
        }
    }
    // Readings of -1.0, -1.2 and -1.6 at 3, 3.5 and 4 m give (-1.1 * 0.5 - 1.4 * 0.5) / 1 = -1.25.
    // A step with an end that is not finite adds neither area nor length.
    for (int i = first; i < last; ++i) {
        if (std::isfinite(s[i]) && std::isfinite(s[i + 1])) {
            total = total + (of(s[i]) + of(s[i + 1])) / of(2) * (of(k[i + 1]) - of(k[i]));
            length = length + (of(k[i + 1]) - of(k[i]));
        }
    }
    if (length == of(0))
        return false;
    mean = total / length;
    return true;
}

// ExactRatio with the operators the template above uses.
struct Exact
{
    ExactRatio r;
    Exact operator+(const Exact& o) const { return {r.plus(o.r)}; }
    Exact operator-(const Exact& o) const { return {r.minus(o.r)}; }
    Exact operator*(const Exact& o) const { return {r.times(o.r)}; }
    Exact operator/(const Exact& o) const { return {r.dividedBy(o.r)}; }
    // Equal means that the exact difference is zero. An invalid ratio equals nothing, so it passes
    // the zero length test of weightedMean, and the exact overload checks valid() afterwards.
    bool operator==(const Exact& o) const { return r.valid() && o.r.valid() && r.minus(o.r).sign() == 0; }
};

} // namespace

bool weightedMeanDepthRange(const DepthProfile& series, double fromDepth, double toDepth, double& mean)
{
    return weightedMean(
        series, fromDepth, toDepth, mean, [](double v) { return v; },
        [](const DepthProfile& p, double depth, double& v) { return interpolateDepthProfileStrict(p, depth, v); });
}

bool weightedMeanDepthRange(const DepthProfile& series, double fromDepth, double toDepth, ExactRatio& mean)
{
    // Worked out in a local value, so the caller's mean stays untouched when false is returned.
    Exact exact;
    const bool has = weightedMean(
        series, fromDepth, toDepth, exact, [](double v) { return Exact{ExactRatio::of(v)}; },
        [](const DepthProfile& p, double depth, Exact& v) { return interpolateDepthProfileStrictExact(p, depth, v.r); });
    if (!has || !exact.r.valid())
        return false;
    mean = exact.r;
    return true;
}

QString normText(double value)
{
    return decimal::entered(value, 1);
}

int progressStep(int wells)
{
    // A tenth of the wells but at least 10: 250 wells give 25, 40 give 10. It is never zero, which
    // the remainder in printProgress depends on.
    return wells / 10 > 10 ? wells / 10 : 10;
}

void printProgress(int well, int wells)
{
    if (well % progressStep(wells) == 0)
        hostPrint(QStringLiteral("\n Обработка измерений: элемент %1 из %2").arg(well).arg(wells));
}

void writeDepthColumns(DocxTable& table, int fixed, int trailing, const QList<double>& depths)
{
    const int columns = table.columnCount();
    for (int k = 0; k < depths.size(); ++k) {
        // With 3 fixed columns, 1 trailing and 5 in the table, there is room for one depth; four
        // depths add three columns and make 8. The headings are written only after this, once the
        // columns have stopped shifting.
        if (columns <= k + fixed + trailing)
            table.insertColumnAfter(fixed);
    }
    for (int k = 0; k < depths.size(); ++k)
        table.setCellText(1, fixed + k, depthText(depths.at(k)));
    // The prototype's sample depth is no depth: without readings its column is empty.
    for (int c = fixed + depths.size(); c < columns - trailing; ++c)
        table.setCellText(1, c, QString());
}

QString depthText(double depth)
{
    return decimal::entered(depth, 1);
}

void writeScaledCell(DocxTable& table, int row, int column, const QString& text, const LevelMap& scale, double value)
{
    table.setCellText(row, column, text);
    // White stays unless levelColour sets another colour.
    QColor colour(Qt::white);
    ReportLegend::levelColour(scale, value, &colour);
    table.setCellShading(row, column, colour.red(), colour.green(), colour.blue());
}

void writeTemperatureCell(DocxTable& table, int row, int column, double value, int decimals, const LevelMap& scale)
{
    // Text and colour both come from the rounded value, so a cell is never shaded for a number
    // other than the one it shows.
    const DecimalValue shown = measured::temperature(value, decimals);
    writeScaledCell(table, row, column, shown.signedText(decimals), scale, shown.toDouble());
}

void writeMissingCell(DocxTable& table, int row, int column)
{
    table.setCellText(row, column, QStringLiteral("-"));
    table.setCellShading(row, column, 255, 255, 255);
}

void writeNoMeanCell(DocxTable& table, int row, int column)
{
    table.setCellText(row, column, QStringLiteral("--"));
    table.setCellShading(row, column, 255, 255, 255);
}

WellRows::WellRows(DocxTable& table, bool byPosition) : m_table(table), m_byPosition(byPosition)
{
    if (m_byPosition) {
        // This extra row below the two heading rows carries the column numbers 1, 2, 3 and so on.
        // It is added before m_count is taken, so the count includes it.
        m_table.appendRow();
        for (int c = 0; c < m_table.columnCount(); ++c)
            m_table.setCellText(2, c, QString::number(c + 1));
    }
    m_count = m_table.rowCount();
}

int WellRows::rowOf(int well, const QString& position)
{
    if (!m_byPosition) {
        // Rows the table already has are used up first. With 3 rows, well 0 takes row 2 and well 1
        // appends row 3. One row at most is added per call, so wells must come in order from 0.
        if (m_count <= well + 2)
            m_table.appendRow();
        return well + 2;
    }
    if (m_count <= well + 3)
        m_table.appendRow();
    // A change of position opens a group row and moves m_row on. Wells of one position must follow
    // each other, or its group row is written again.
    if (position != m_position)
        m_row = ReportTables::writeGroupRow(m_table, m_row, position);
    m_position = position;
    return m_row++;
}

int WellRows::write(int well, const QString& position, const QString& name)
{
    const int row = rowOf(well, position);
    m_table.setCellText(row, 0, QString::number(well + 1));
    // By position the group row already names it, so the well's row has no such cell and the name
    // moves one column left.
    if (!m_byPosition)
        m_table.setCellText(row, 1, position);
    m_table.setCellText(row, nextColumn() - 1, name);
    return row;
}

} // namespace TemperatureReportTables
