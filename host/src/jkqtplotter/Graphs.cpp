#include "jkqtpgraphs.h"

QString JKQTPXYGraphLabels::labelText(double x, double y) const
{
    // The default converter writes the shortest exact-looking form (12.3, not 12.300000).
    const double value = m_contents == LabelContentsXValue ? x : y;
    return QString::number(value, 'g', 10);
}
