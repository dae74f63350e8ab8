#pragma once

#include <QMap>
#include <initializer_list>
#include <QString>
#include <QVariant>

class QStandardItem;

// The state of a monitored structure, or of one of its elements, in one cycle.
// 0 to 3 are assessed states in ascending severity; 4 and 5 say why nothing
// was assessed.
enum AnalyticsState : int {
    Normal = 0,      // "Р"
    Limited = 1,     // "ОР I"
    LimitedII = 2,   // "ОР II"
    Fail = 3,        // "Н" (Cyrillic)
    NoMeasures = 4,  // "НИ": nothing measured or nothing computable
    NoNorms = 5,     // "--": the position has no attributes record to assess against
};

// The short label of a state as the tables show it; the label of 3 is the
// Latin capital H. An empty text for a value outside 0..5.
QString stateLabel(int state);
// The labels of 0..5 by state, the map a table fill builds once.
QMap<int, QString> stateLabels();

// The state names of the summary and the statistics document: "isNormal",
// "isLimited", "isLimitedII", "isFail", "noMeas", "noAttr"; empty outside 0..5.
QString stateName(int state);
// The element names of the classes 0..4 in the statistics document
// ("Normal" ... "NoMeasures"); empty otherwise.
QString stateElementName(int state);

// Joins the relative-settlement state (first) and the marks' state (second)
// of one cycle: between two assessed states the more severe wins, a second
// of 4 keeps first, a first of 4 or 5 yields to any second of 0..4, and a
// second of 5 or out of range, or a first out of range, give 4.
int combinePositionStates(int first, int second);

// The combined state of a position from its sides: 5 when any side is 5,
// else the most severe assessed state (3, then 2, then 1, then 0), else 4.
int worstPositionState(std::initializer_list<int> states);

// Colours a table item by state: green text for 0; red text on a pale
// yellow, amber or orange background for 1, 2, 3; nothing for other values.
void applyStateColors(QStandardItem* item, int state);

// A read-only table item with its display value, its user-role value and
// the alignment given; the caller (or the model it is placed in) owns it.
QStandardItem* makeTableItem(const QVariant& display, const QVariant& userValue = QVariant(),
                             Qt::Alignment alignment = Qt::AlignCenter);
