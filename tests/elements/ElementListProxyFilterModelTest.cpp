/*
 * Sorts rows by display text through the proxy and expects digits inside the texts to be compared
 * as numbers, so "ДМ.9" comes before "ДМ.10". The first test sorts by two columns and checks that
 * the source is not reordered. The second sorts once and then changes the source step by step, so
 * the proxy has to follow by itself.
 */
#include "elements/ElementListProxyFilterModel.h"

#include <QStandardItemModel>

#include <functional>
#include <gtest/gtest.h>

namespace {

QStringList column(const QAbstractItemModel& model, int col)
{
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r)
        texts << model.index(r, col).data().toString();
    return texts;
}

} // namespace

TEST(ElementListProxyFilterModel, SortsDisplayTextsInNaturalOrderAndFiltersNothing)
{
    QStandardItemModel source;
    const QStringList names{"ДМ.10", "ДМ.9", "ДМ.100", "ДМ.2", "ДМ.1"};
    // Compared as plain strings these would come as 0, 10, 100, 2, 9.
    const QStringList counts{"10", "9", "0", "100", "2"};
    for (int i = 0; i < names.size(); ++i)
        source.appendRow({new QStandardItem(names[i]), new QStandardItem(counts[i])});

    ElementListProxyFilterModel proxy;
    proxy.setSourceModel(&source);
    EXPECT_EQ(proxy.rowCount(), 5);

    proxy.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(column(proxy, 1), (QStringList{"0", "2", "9", "10", "100"}));
    proxy.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(column(proxy, 0), (QStringList{"ДМ.1", "ДМ.2", "ДМ.9", "ДМ.10", "ДМ.100"}));
    proxy.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(column(proxy, 0).first(), QStringLiteral("ДМ.100"));
    // The source keeps its own order.
    EXPECT_EQ(column(source, 0), names);
}

// The proxy keeps each row's collated text between sorts: whatever the source then changes, the
// rows follow the texts the source holds now, not those first sorted.
TEST(ElementListProxyFilterModel, FollowsTheSourcesChangedTexts)
{
    QStandardItemModel source;
    for (const char* name : {"ДМ.10", "ДМ.9", "ДМ.100", "ДМ.2"})
        source.appendRow(new QStandardItem(QString::fromUtf8(name)));
    ElementListProxyFilterModel proxy;
    proxy.setSourceModel(&source);
    proxy.sort(0, Qt::AscendingOrder);
    ASSERT_EQ(column(proxy, 0), (QStringList{"ДМ.2", "ДМ.9", "ДМ.10", "ДМ.100"}));

    // Each step works on what the step before left in the same source, so the order of the cases
    // matters.
    const struct
    {
        const char* change;
        std::function<void()> apply;
        QStringList sorted;
    } cases[] = {
        {"a text edited", [&] { source.item(1)->setText(QStringLiteral("ДМ.50")); },
         {"ДМ.2", "ДМ.10", "ДМ.50", "ДМ.100"}},
        {"a row inserted", [&] { source.insertRow(0, new QStandardItem(QStringLiteral("ДМ.1"))); },
         {"ДМ.1", "ДМ.2", "ДМ.10", "ДМ.50", "ДМ.100"}},
        {"a row removed, then a text edited", [&] {
             // The source holds ДМ.1, ДМ.10, ДМ.50, ДМ.100, ДМ.2 here: once row 0 is gone, ДМ.10
             // is row 0 and is the one renamed. A text kept under its old row number would now
             // belong to the wrong row.
             source.removeRow(0);
             source.item(0)->setText(QStringLiteral("ДМ.3"));
         },
         {"ДМ.2", "ДМ.3", "ДМ.50", "ДМ.100"}},
        {"the source sorted in place", [&] {
             // Rows change places with none inserted or removed, so a row number no longer tells
             // which kept text is whose.
             source.sort(0, Qt::DescendingOrder);
             source.findItems(QStringLiteral("ДМ.50")).first()->setText(QStringLiteral("ДМ.0"));
         },
         {"ДМ.0", "ДМ.2", "ДМ.3", "ДМ.100"}},
        {"the whole source replaced", [&] {
             source.clear();
             for (const char* name : {"Б.11", "А.7", "Б.2"})
                 source.appendRow(new QStandardItem(QString::fromUtf8(name)));
         },
         {"А.7", "Б.2", "Б.11"}},
    };
    for (const auto& c : cases) {
        // No sort() call follows the change; the proxy must reorder on the source's signals.
        c.apply();
        EXPECT_EQ(column(proxy, 0), c.sorted) << c.change;
    }
}
