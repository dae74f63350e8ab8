#include "elements/ElementListProxyFilterModel.h"

#include <QStandardItemModel>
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
