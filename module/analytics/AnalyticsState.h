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
    NoNorms = 5,     // "--": no norm to assess against (no attributes record, or the limit not set)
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

// The state as a report's verdict cell prints it: the short label, and
// "нормы не заданы" for 5, where there is no norm and so no verdict.
QString verdictText(int state);

// Joins the relative-settlement state (first) and the marks' state (second)
// of one cycle as worstPositionState joins them; a state out of 0..5 gives 4.
int combinePositionStates(int first, int second);

// The combined state of a position from its sides: the most severe of the
// assessed states (3, then 2, then 1, then 0); without one, 4 when a side has
// nothing measured, and 5 only when no side has a norm. A side without a
// norm hides no verdict of another.
int worstPositionState(std::initializer_list<int> states);

// Colours a table item by state: green text for 0; red text on a pale
// yellow, amber or orange background for 1, 2, 3; nothing for other values.
void applyStateColors(QStandardItem* item, int state);

// A read-only table item with its display value, its user-role value and
// the alignment given; the caller (or the model it is placed in) owns it.
QStandardItem* makeTableItem(const QVariant& display, const QVariant& userValue = QVariant(),
                             Qt::Alignment alignment = Qt::AlignCenter);
