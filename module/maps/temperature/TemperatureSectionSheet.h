#pragma once

#include "NcDbObject.h"
#include "maps/temperature/SectionGeometry.h"
#include "maps/temperature/TemperatureSeries.h"

#include <QString>
#include <QVector>

// One well column of a section sheet.
struct SectionSheetWell
{
    QString name;
    double z = 0;     // elevation of the well head
    double h = 0;     // height of the head above the ground
    double dist = 0;  // along the line from its start, m
    TemperatureSeries values;  // by depth or by elevation, as the geometry says
};

// What a section sheet shows; the profile forms fill it from their controls.
struct SectionSheet
{
    SectionGeometry geometry;
    QString hScaleText;  // "1:1000"
    QString vScaleText;
    double picketStep = 100;  // m
    QVector<SectionSheetWell> wells;  // by ascending distance
    QString positionName;
    QString title;
    QString lineLayer;
};

// Draws the sheet of a temperature section into model space: titles and scale
// legend, the well columns with their values, the table of distances, pickets
// and (by elevation) ground elevations with its frame, the vertical scale, and
// one group "VELKA_PROF_…" holding it all. Gives the ids in drawing order;
// nothing is drawn without wells or when the line layer is not in the drawing.
NcDbObjectIdArray drawSectionSheet(const SectionSheet& sheet);
