#include "measures/PreviewFill.h"

#include <QAbstractItemDelegate>
#include <QHash>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTableView>

PreviewFill::PreviewFill(QTableView* view, QSortFilterProxyModel* proxy, QStandardItemModel* model)
    : m_view(view), m_proxy(proxy), m_model(model)
{
    QHeaderView* header = m_view->horizontalHeader();
    m_header = header->saveState();
    for (int c = 0; c < header->count(); ++c)
        m_columnWidths << (header->isSectionHidden(c) ? 0 : header->sectionSize(c));
    m_proxy->setSourceModel(nullptr);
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
    const QVector<int> heights = rowHeights();
    QHash<int, int> counts;
    int common = -1;
    for (int h : heights) {
        if (++counts[h] > counts.value(common))
            common = h;
    }
    // Set while the view has no rows: later it would touch every row.
    if (common > 0)
        m_view->verticalHeader()->setDefaultSectionSize(common);
    m_proxy->setSourceModel(m_model);
    m_view->horizontalHeader()->restoreState(m_header);
    m_proxy->setDynamicSortFilter(true);
    m_proxy->invalidate();
    for (int r = 0; r < heights.size(); ++r) {
        if (heights[r] != common)
            m_view->setRowHeight(m_proxy->mapFromSource(m_model->index(r, 0)).row(), heights[r]);
    }
}

// What QTableView::sizeHintForRow gives each row (the delegates' heights at
// the columns' widths, plus the grid line), a cell's height found once for
// each distinct text of its column.
QVector<int> PreviewFill::rowHeights() const
{
    const int rows = m_model->rowCount();
    const int columns = qMin(m_model->columnCount(), m_columnWidths.size());
    QStyleOptionViewItem option;
    option.initFrom(m_view);
    option.font = m_view->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.state &= ~QStyle::State_HasFocus;
    option.textElideMode = m_view->textElideMode();
    option.showDecorationSelected = true;
    if (m_view->wordWrap())
        option.features |= QStyleOptionViewItem::WrapText;
    const int defaultHeight = qMax(1, m_view->verticalHeader()->defaultSectionSize());
    // By column, the heights of the texts of cells without and with a check box.
    QVector<QHash<QString, int>> known(2 * columns);
    QVector<int> heights(rows, 0);
    for (int r = 0; r < rows; ++r) {
        int hint = 0;
        for (int c = 0; c < columns; ++c) {
            if (m_columnWidths[c] <= 0)
                continue;
            const QStandardItem* item = m_model->item(r, c);
            QHash<QString, int>& texts = known[2 * c + (item && item->isCheckable() ? 1 : 0)];
            const QString key = item ? item->text() : QString();
            auto cell = texts.constFind(key);
            if (cell == texts.constEnd()) {
                QAbstractItemDelegate* delegate = m_view->itemDelegateForColumn(c);
                if (!delegate)
                    delegate = m_view->itemDelegate();
                QStyleOptionViewItem cellOption = option;
                cellOption.rect = QRect(0, 0, m_columnWidths[c], defaultHeight);
                cell = texts.insert(key, delegate->sizeHint(cellOption, m_model->index(r, c)).height());
            }
            hint = qMax(hint, cell.value());
        }
        heights[r] = m_view->showGrid() ? hint + 1 : hint;
    }
    return heights;
}
