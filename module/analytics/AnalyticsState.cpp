/*
 * Gives the states of AnalyticsState their labels, names and colours, and joins several states
 * into one. The texts come from arrays indexed by the state's number, behind a range check that
 * answers an empty text for other values. The joining goes by a fixed ranking and not by the
 * numbers, because the two highest numbers are not the most severe.
 */
#include "analytics/AnalyticsState.h"

#include <QBrush>
#include <QColor>
#include <QStandardItem>

#include <algorithm>

namespace {

// Every letter Cyrillic but the Roman numerals: the failed state is "Н", as the
// templates print it in their captions.
const char* const kLabels[] = {"Р", "ОР I", "ОР II", "Н", "НИ", "--"};
// The order must follow the enum, as the state is the index. The element names below stop at
// NoMeasures, and so does the check in stateElementName.
const char* const kNames[] = {"isNormal", "isLimited", "isLimitedII", "isFail", "noMeas", "noAttr"};
const char* const kElementNames[] = {"Normal", "Limited", "LimitedII", "Fail", "NoMeasures"};

} // namespace

QString stateLabel(int state)
{
    return state >= 0 && state <= NoNorms ? QString::fromUtf8(kLabels[state]) : QString();
}

QMap<int, QString> stateLabels()
{
    QMap<int, QString> labels;
    for (int s = Normal; s <= NoNorms; ++s)
        labels.insert(s, stateLabel(s));
    return labels;
}

QString stateName(int state)
{
    return state >= 0 && state <= NoNorms ? QString::fromLatin1(kNames[state]) : QString();
}

QString stateElementName(int state)
{
    return state >= 0 && state <= NoMeasures ? QString::fromLatin1(kElementNames[state]) : QString();
}

QString verdictText(int state)
{
    return state == NoNorms ? QStringLiteral("нормы не заданы") : stateLabel(state);
}

int combinePositionStates(int first, int second)
{
    // Checked here because worstPositionState passes over unknown values: a 7 beside Normal would
    // otherwise give Normal instead of NoMeasures.
    if (first < Normal || first > NoNorms || second < Normal || second > NoNorms)
        return NoMeasures;
    return worstPositionState({first, second});
}

// The first rank that some side holds wins: {Limited, NoNorms, NoMeasures} gives Limited, and
// {NoNorms, NoMeasures} gives NoMeasures. An empty list gives NoNorms.
int worstPositionState(std::initializer_list<int> states)
{
    // The severities from the worst down, then nothing measured, then no norm.
    for (int rank : {int(Fail), int(LimitedII), int(Limited), int(Normal), int(NoMeasures)})
        for (int s : states)
            if (s == rank)
                return rank;
    return NoNorms;
}

void applyStateColors(QStandardItem* item, int state)
{
    if (!item)
        return;
    if (state == Normal) {
        // Only the text colour is set; the item's background stays as it was.
        item->setForeground(QBrush(QColor(0, 255, 0)));
        return;
    }
    // The states beyond the norm: red on a background that darkens with them.
    QColor background;
    if (state == Limited)
        background = QColor(250, 250, 150);
    else if (state == LimitedII)
        background = QColor(250, 200, 50);
    else if (state == Fail)
        background = QColor(250, 100, 0);
    else
        return;
    item->setForeground(QBrush(QColor(255, 0, 0)));
    item->setBackground(QBrush(background));
}

QStandardItem* makeTableItem(const QVariant& display, const QVariant& userValue, Qt::Alignment alignment)
{
    auto* item = new QStandardItem;
    item->setData(display, Qt::DisplayRole);
    // The second value travels with the item without being shown, for code that needs more than
    // the displayed text.
    item->setData(userValue, Qt::UserRole);
    item->setEditable(false);
    item->setTextAlignment(alignment);
    return item;
}
