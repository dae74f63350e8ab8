#pragma once

#include "contours/LevelMap.h"
#include "elements/ElementKey.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The conditions a report is written for, set by the report generator from
// its condition widgets before it writes. Each kind reads only those its
// condition mask asks for.
struct ReportConditions
{
    virtual ~ReportConditions() = default;

    // Cycle id -> number, start date "dd.mm.yy", end date "dd.mm.yy", description.
    QMap<int, QStringList> cycleTexts;
    // From the earlier to the later chosen cycle, in date order.
    QList<int> cycleIds;
    int cycleId = -1;
    int baseCycleId = -1;
    int currentCycleId = -1;
    LevelMap colorScale;
    // "projects", "objects", "subobjects" or "positions"; empty for no part.
    QString partTable;
    int partId = -1;
    // The elements chosen, each with its kind's table: a report of one kind
    // takes only its own kind's.
    QList<ElementKey> elements;
    QList<int> positionIds;
    QString exportFolder;
    bool overwriteFiles = false;
    bool mergeFiles = false;
    QString mergedFilePath;
    bool defectsOnly = false;

    // One caption text of a cycle (0 number, 1 start date, 2 end date), "-"
    // for a cycle or a text that is missing.
    QString cycleText(int cycle, int index) const;
    // "Цикл %1 (%2 - %3)".
    QString cycleCaption(int cycle) const;
};
