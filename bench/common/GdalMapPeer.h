#pragma once

// GDAL as the peer of a map command (Debian: gdal-bin): the points' values gridded by linear
// interpolation, a node per point over their box (gdal_grid), then the grid's polygons at the map's
// levels (gdal_contour -p).

#include "common/HostRuns.h"
#include "contours/LevelMap.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace gdalpeer {

// The points as GDAL reads them: a CSV file of `rows` ("x|y|value" each) and the VRT that names its
// columns. Returns the VRT's path, empty when a file could not be written.
inline QString writePoints(const QStringList& rows, const QDir& dir)
{
    QFile csv(dir.filePath(QStringLiteral("points.csv")));
    if (!csv.open(QIODevice::WriteOnly))
        return QString();
    csv.write("x,y,z\n");
    for (const QString& row : rows)
        csv.write(QString(row).replace(QLatin1Char('|'), QLatin1Char(',')).toUtf8() + '\n');
    csv.close();
    QFile vrt(dir.filePath(QStringLiteral("points.vrt")));
    if (!vrt.open(QIODevice::WriteOnly))
        return QString();
    vrt.write("<OGRVRTDataSource><OGRVRTLayer name=\"points\"><SrcDataSource>" + csv.fileName().toUtf8() +
              "</SrcDataSource><GeometryType>wkbPoint</GeometryType>"
              "<GeometryField encoding=\"PointFromColumns\" x=\"x\" y=\"y\" z=\"z\"/></OGRVRTLayer></OGRVRTDataSource>\n");
    return vrt.fileName();
}

// The levels of a built-in palette as gdal_contour takes them.
inline QStringList levelsOf(LevelMap::BuiltIn palette)
{
    QStringList levels;
    for (double v : LevelMap(palette).levelValues())
        levels << QString::number(v, 'g', 10);
    return levels;
}

// GDAL's grid of the n points written by writePoints and its polygons at the levels, timed as one.
inline hostruns::Footprint gridAndContour(const QDir& dir, const QString& vrt, int n, const QStringList& levels)
{
    const int side = int(std::ceil(std::sqrt(double(n))));
    const QString grid = dir.filePath(QStringLiteral("grid.tif"));
    const QString bands = dir.filePath(QStringLiteral("bands.shp"));
    for (const QString& old : QDir(dir).entryList({QStringLiteral("grid.*"), QStringLiteral("bands.*")}))
        QFile::remove(dir.filePath(old));
    hostruns::Footprint total = hostruns::measureOtherProgram(
        dir.path(), QStringLiteral("gdal_grid"),
        {QStringLiteral("-q"), QStringLiteral("-a"), QStringLiteral("linear"), QStringLiteral("-zfield"),
         QStringLiteral("z"), QStringLiteral("-outsize"), QString::number(side), QString::number(side),
         QStringLiteral("-ot"), QStringLiteral("Float32"), QStringLiteral("-l"), QStringLiteral("points"), vrt, grid});
    if (!total.ok)
        return total;
    QStringList contour{QStringLiteral("-q"), QStringLiteral("-p"), QStringLiteral("-amin"), QStringLiteral("lo"),
                        QStringLiteral("-amax"), QStringLiteral("hi"), QStringLiteral("-fl")};
    contour << levels << grid << bands;
    const hostruns::Footprint second = hostruns::measureOtherProgram(dir.path(), QStringLiteral("gdal_contour"), contour);
    total.ok = second.ok;
    total.out += second.out;
    total.seconds += second.seconds;
    total.cpuSeconds += second.cpuSeconds;
    total.peakKb = std::max(total.peakKb, second.peakKb);
    return total;
}

} // namespace gdalpeer
