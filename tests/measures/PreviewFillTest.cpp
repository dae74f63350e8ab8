#include "elements/ElementListProxyFilterModel.h"
#include "measures/PreviewFill.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// A cell's text and whether it has a check box.
struct Cell
{
    QString text;
    bool checkable = false;
};

// Rows of two columns: texts that take one line, texts just short of and
// just beyond the column, several lines, characters outside the view's
// font, an empty cell; with and without a check box.
QVector<QVector<Cell>> cases()
{
    const QString longName = QStringLiteral("Деформационная марка номер 12345 (ID: 678901)");
    QVector<QVector<Cell>> rows;
    for (int length = 1; length <= longName.size(); ++length)
        rows.append({{longName.left(length), length % 2 == 0}, {QString::number(length), false}});
    rows.append({{QStringLiteral("OK"), true}, {QStringLiteral("Первая строка\nвторая"), false}});
    rows.append({{QString(), true}, {QStringLiteral("汉字汉字汉字"), false}});
    rows.append({{QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWW"), false}, {QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiiiiiiii"), false}});
    rows.append({{QStringLiteral("ДМ.001 (ID: 5)"), true}, {QStringLiteral("-1.2500"), false}});
    // Names and values that differ in their digits alone.
    for (int i = 0; i < 40; ++i) {
        const QString digits = QString::number(1000003 * (i + 1) % 99999989);
        rows.append({{QStringLiteral("ДМ.%1 (ID: %2)").arg(digits.left(i % 7 + 1), digits), i % 3 == 0},
                     {QStringLiteral("%1.%2").arg(digits.left(i % 5 + 1), digits.right(4)), false}});
    }
    return rows;
}

} // namespace

// The rows of a preview filled at once are as high as the view itself finds
// them, whether their texts take one line, are laid out each, or wrap.
TEST(PreviewFillTest, RowsAreAsHighAsTheViewSizesThem)
{
    for (const int width : {60, 100, 120, 140, 160, 200}) {
        QStandardItemModel model;
        model.setColumnCount(2);
        QTableView view;
        auto* proxy = new ElementListProxyFilterModel(&view);
        proxy->setSourceModel(&model);
        view.setModel(proxy);
        view.setWordWrap(true);
        view.setTextElideMode(Qt::ElideNone);
        view.horizontalHeader()->setStretchLastSection(false);
        view.setColumnWidth(0, width);
        view.setColumnWidth(1, width / 2);
        {
            PreviewFill fill(&view, proxy, &model);
            for (const QVector<Cell>& row : cases()) {
                QList<QStandardItem*> items;
                for (const Cell& cell : row) {
                    auto* item = new QStandardItem(cell.text);
                    item->setCheckable(cell.checkable);
                    items << item;
                }
                model.appendRow(items);
            }
        }
        QVector<int> filled;
        for (int r = 0; r < proxy->rowCount(); ++r)
            filled << view.rowHeight(r);
        view.resizeRowsToContents();
        for (int r = 0; r < proxy->rowCount(); ++r)
            EXPECT_EQ(filled[r], view.rowHeight(r))
                << width << ": " << proxy->index(r, 0).data().toString().toStdString() << " | "
                << proxy->index(r, 1).data().toString().toStdString();
    }
}
