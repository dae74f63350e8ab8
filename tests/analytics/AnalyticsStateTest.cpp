/*
 * Checks how position states are combined, named and shown in tables. States are plain ints: 0 to
 * 3 grow in severity, 4 means nothing was measured and 5 that no norm is set, so the numeric order
 * is not the ranking. The tests first pin the two functions that join states, then the texts,
 * colours and table items that present them.
 */
#include "analytics/AnalyticsState.h"

#include <QStandardItem>
#include <gtest/gtest.h>
#include <memory>

// A side without a norm (5) hides no verdict of the other: the two sides
// join as the worst of the states that exist.
TEST(AnalyticsState, CombinesTheTwoSidesByTheWholeTable)
{
    // Rows: first = -1, 0..5, 6; columns: second = 0..5, 6.
    const int firsts[] = {-1, 0, 1, 2, 3, 4, 5, 6};
    const int seconds[] = {0, 1, 2, 3, 4, 5, 6};
    // 4 and 5 give way to a real verdict, so 0 with 4 is 0; 4 with 5 is 4, and 5 remains only when
    // both sides are 5. A value outside 0 to 5 turns the result into 4, even against a 3.
    const int expected[8][7] = {
        {4, 4, 4, 4, 4, 4, 4},  // -1
        {0, 1, 2, 3, 0, 0, 4},  // 0
        {1, 1, 2, 3, 1, 1, 4},  // 1
        {2, 2, 2, 3, 2, 2, 4},  // 2
        {3, 3, 3, 3, 3, 3, 4},  // 3
        {0, 1, 2, 3, 4, 4, 4},  // 4
        {0, 1, 2, 3, 4, 5, 4},  // 5
        {4, 4, 4, 4, 4, 4, 4},  // 6
    };
    for (int f = 0; f < 8; ++f)
        for (int s = 0; s < 7; ++s)
            EXPECT_EQ(combinePositionStates(firsts[f], seconds[s]), expected[f][s])
                << "first " << firsts[f] << " second " << seconds[s];
}

// The overall state is the worst of the states that exist; "НИ" when
// nothing was measured; "--" only when no side has a norm.
TEST(AnalyticsState, WorstSideRanksSeverityThenNoMeasuresThenNoNorms)
{
    // g, s and r are the three sides and p the expected result. The ranking is 3, 2, 1, 0, 4, 5
    // from worst to weakest: {5, 5, 0} gives 0 and {5, 4, 5} gives 4, wherever the deciding side
    // stands.
    struct Case { int g, s, r, p; } cases[] = {
        {1, 2, 0, 2}, {2, 1, 0, 2}, {4, 4, 4, 4}, {0, 4, 4, 0}, {3, 5, 0, 3}, {5, 5, 0, 0},
        {5, 0, 3, 3}, {1, 4, 4, 1}, {3, 2, 1, 3}, {0, 0, 1, 1}, {5, 4, 5, 4}, {5, 5, 5, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(worstPositionState({c.g, c.s, c.r}), c.p) << c.g << "," << c.s << "," << c.r;
    // Differs from stateLabel, which gives "--" for this state; the other two texts checked here
    // equal their labels.
    EXPECT_EQ(verdictText(NoNorms), QStringLiteral("нормы не заданы"));
    EXPECT_EQ(verdictText(NoMeasures), QStringLiteral("НИ"));
    EXPECT_EQ(verdictText(Limited), QStringLiteral("ОР I"));
}

TEST(AnalyticsState, LabelsAndNames)
{
    // The lists are indexed by state value, so their order is part of the check. State 5 has no
    // element name.
    const QStringList labels = {"Р", "ОР I", "ОР II", "Н", "НИ", "--"};
    const QStringList names = {"isNormal", "isLimited", "isLimitedII", "isFail", "noMeas", "noAttr"};
    const QStringList elements = {"Normal", "Limited", "LimitedII", "Fail", "NoMeasures", ""};
    for (int s = 0; s <= 5; ++s) {
        EXPECT_EQ(stateLabel(s), labels[s]);
        EXPECT_EQ(stateLabels().value(s), labels[s]);
        EXPECT_EQ(stateName(s), names[s]);
        EXPECT_EQ(stateElementName(s), elements[s]);
    }
    EXPECT_EQ(stateLabels().size(), 6);
    // The label of state 3 is the Cyrillic capital Н, as in "НИ", not the Latin H.
    EXPECT_EQ(stateLabel(Fail), QString(QChar(0x041D)));
    EXPECT_NE(stateLabel(Fail), QString(QChar(0x48)));
    // Values just outside 0 to 5 must give an empty text, not index past the table.
    EXPECT_TRUE(stateLabel(-1).isEmpty());
    EXPECT_TRUE(stateName(6).isEmpty());
}

TEST(AnalyticsState, ColoursByState)
{
    // An invalid QColor means that the item's role must stay unset, leaving the view's own colour.
    // State 0 colours the text alone.
    struct Case { int state; QColor text; QColor back; } cases[] = {
        {0, QColor(0, 255, 0), QColor()},
        {1, QColor(255, 0, 0), QColor(250, 250, 150)},
        {2, QColor(255, 0, 0), QColor(250, 200, 50)},
        {3, QColor(255, 0, 0), QColor(250, 100, 0)},
        {4, QColor(), QColor()},
        {5, QColor(), QColor()},
        {-1, QColor(), QColor()},
    };
    for (const Case& c : cases) {
        QStandardItem item("x");
        applyStateColors(&item, c.state);
        const QVariant fg = item.data(Qt::ForegroundRole);
        const QVariant bg = item.data(Qt::BackgroundRole);
        EXPECT_EQ(fg.isValid(), c.text.isValid()) << c.state;
        EXPECT_EQ(bg.isValid(), c.back.isValid()) << c.state;
        if (c.text.isValid()) {
            EXPECT_EQ(fg.value<QBrush>().color(), c.text) << c.state;
        }
        if (c.back.isValid()) {
            EXPECT_EQ(bg.value<QBrush>().color(), c.back) << c.state;
            // A brush without a pattern paints nothing even with the right colour, so style and
            // opacity are checked too.
            EXPECT_EQ(bg.value<QBrush>().style(), Qt::SolidPattern);
            EXPECT_EQ(bg.value<QBrush>().color().alpha(), 255);
        }
    }
}

TEST(AnalyticsState, TableItemIsReadOnlyCentredAndCarriesItsValue)
{
    // The item is never given to a model, which would own it, so the test must delete it.
    std::unique_ptr<QStandardItem> item(makeTableItem(QStringLiteral("2 (М.1 М.2) "), QStringList{"М.1", "М.2"}));
    EXPECT_EQ(item->text(), QStringLiteral("2 (М.1 М.2) "));
    EXPECT_EQ(item->data(Qt::UserRole).toStringList(), (QStringList{"М.1", "М.2"}));
    EXPECT_FALSE(item->isEditable());
    // 132 is Qt::AlignCenter: AlignHCenter (4) plus AlignVCenter (128).
    EXPECT_EQ(int(item->textAlignment()), 132);
    std::unique_ptr<QStandardItem> plain(makeTableItem(QStringLiteral("Цикл 1")));
    // Without a value the role stays unset, so a reader can tell "no value" from an empty list.
    EXPECT_FALSE(plain->data(Qt::UserRole).isValid());
}
