#include "measures/PreviewFill.h"

#include <QFontMetrics>
#include <QHash>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// The height the view's delegate gives a row of one-line texts with a check
// box, computed as the delegate computes it.
int oneLineRowHeight(QTableView* view)
{
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = QFontMetrics(view->font());
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasCheckIndicator;
    if (view->wordWrap())
        option.features |= QStyleOptionViewItem::WrapText;
    option.text = QStringLiteral("Ёy");
    option.rect = QRect(0, 0, 1000, 1000);
    return view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view).height();
}

} // namespace

PreviewFill::PreviewFill(QTableView* view, QSortFilterProxyModel* proxy, QStandardItemModel* model)
    : m_view(view), m_proxy(proxy), m_model(model)
{
    m_header = m_view->horizontalHeader()->saveState();
    m_proxy->setSourceModel(nullptr);
    // Set while the view has no rows: later it would touch every row.
    m_view->verticalHeader()->setDefaultSectionSize(oneLineRowHeight(m_view));
}

PreviewFill::~PreviewFill()
{
    finish();
}

void PreviewFill::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_proxy->setSourceModel(m_model);
    m_view->horizontalHeader()->restoreState(m_header);
    m_proxy->setDynamicSortFilter(true);
    m_proxy->invalidate();
    sizeRows();
}

// Only a row with a text of several lines, or one wider than its column, is
// sized to its contents: that costs a text layout per cell.
void PreviewFill::sizeRows()
{
    const int rows = m_model->rowCount();
    const int columns = m_model->columnCount();
    const QFontMetrics metrics(m_view->font());
    QVector<QHash<QString, bool>> wide(columns);
    QVector<int> room(columns);
    for (int c = 0; c < columns; ++c)
        room[c] = m_view->horizontalHeader()->sectionSize(c) - 12;
    for (int r = 0; r < rows; ++r) {
        bool tall = false;
        for (int c = 0; c < columns && !tall; ++c) {
            const QStandardItem* item = m_model->item(r, c);
            if (!item)
                continue;
            const QString text = item->text();
            if (text.contains(QLatin1Char('\n'))) {
                tall = true;
                continue;
            }
            auto known = wide[c].constFind(text);
            if (known == wide[c].constEnd())
                known = wide[c].insert(text, metrics.horizontalAdvance(text) > room[c]);
            tall = known.value();
        }
        if (tall)
            m_view->resizeRowToContents(m_proxy->mapFromSource(m_model->index(r, 0)).row());
    }
}
