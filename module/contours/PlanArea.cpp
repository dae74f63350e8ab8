#include "contours/PlanArea.h"

double twicePlanArea(const NcGePoint3dArray& loop)
{
    // Taken from the first vertex: far from the origin (state coordinates of millions of metres) the
    // products of the coordinates themselves would lose a small loop's area in their rounding.
    double twice = 0;
    const int n = loop.length();
    if (n < 3)
        return 0;
    const double x0 = loop[0].x, y0 = loop[0].y;
    for (int i = 0, j = n - 1; i < n; j = i++)
        twice += (loop[j].x - x0) * (loop[i].y - y0) - (loop[i].x - x0) * (loop[j].y - y0);
    return twice;
}
