#pragma once

#include "core/RowsRead.h"
#include "analytics/DMAnalytics.h"

#include <QList>
#include <QString>
#include <QVector>

class Position;
class QDomDocument;
class QDomElement;

// The statistics of positions stored as XML documents in positions_stat,
// one row per position, base cycle and current cycle.

// Exactly one table named positions_stat is visible in the catalogue.
bool statisticsTableExists();

// The statistics document of a position over a cycle range (its first id is
// the base cycle, its last the current one; -1 both for an empty range):
// no declaration, no indentation, short empty elements. Refused (the
// position or what it holds), why, naming who holds the table.
RowsRead<QString> positionStatisticsXml(int positionId, const QVector<int>& cycleRange, const CycleMap& cycleMap);

// The stat_id of the first row of the triple, -1 when there is none; or why it
// was not read.
RowsRead<int> findStatisticsId(int positionId, int baseCycleId, int currentCycleId);

// Writes the document for the triple: the row found is updated (created_at
// renewed), otherwise a row is inserted. False with the server's message, or
// with why the row could not be looked for (then nothing is written).
bool storePositionStatistics(int positionId, int baseCycleId, int currentCycleId, const QString& content,
                             QString* error = nullptr);

// The thirteen children of Attribute from the position's attributes record.
void appendAttributeElements(QDomDocument& document, QDomElement& attribute, const Position& position);
// One element of the tag with attribute ID per id, in list order.
void appendIdElements(QDomDocument& document, QDomElement& parent, const QList<int>& ids, const QString& tag);
