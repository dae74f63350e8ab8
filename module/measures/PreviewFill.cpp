#include "measures/PreviewFill.h"

#include <QAbstractItemDelegate>
#include <QHash>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QStyleOptionViewItem>
#include <QTableView>

namespace {

// The widths of the view's columns, 0 for a hidden one.
QVector<int> columnWidthsOf(const QTableView* view)
{
    const QHeaderView* header = view->horizontalHeader();
    QVector<int> widths;
    for (int c = 0; c < header->count(); ++c)
        widths << (header->isSectionHidden(c) ? 0 : header->sectionSize(c));
    return widths;
}

// What QTableView::sizeHintForRow gives each row of the model (the
// delegates' heights at the columns' widths, plus the grid line), a cell's
// height found once for each distinct text of its column.
QVector<int> rowHeightsOf(const QTableView* view, const QAbstractItemModel* model, const QVector<int>& columnWidths)
{
    const int rows = model->rowCount();
    const int columns = qMin(model->columnCount(), columnWidths.size());
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.font = view->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.state &= ~QStyle::State_HasFocus;
    option.textElideMode = view->textElideMode();
    option.showDecorationSelected = true;
    if (view->wordWrap())
        option.features |= QStyleOptionViewItem::WrapText;
    const int defaultHeight = qMax(1, view->verticalHeader()->defaultSectionSize());
    // By column, the heights of the texts of cells without and with a check box.
    QVector<QHash<QString, int>> known(2 * columns);
    QVector<int> heights(rows, 0);
    for (int r = 0; r < rows; ++r) {
        int hint = 0;
        for (int c = 0; c < columns; ++c) {
            if (columnWidths[c] <= 0)
                continue;
            const QModelIndex index = model->index(r, c);
            QHash<QString, int>& texts = known[2 * c + (model->flags(index) & Qt::ItemIsUserCheckable ? 1 : 0)];
            const QString key = index.data().toString();
            auto cell = texts.constFind(key);
            if (cell == texts.constEnd()) {
                QAbstractItemDelegate* delegate = view->itemDelegateForColumn(c);
                if (!delegate)
                    delegate = view->itemDelegate();
                QStyleOptionViewItem cellOption = option;
                cellOption.rect = QRect(0, 0, columnWidths[c], defaultHeight);
                cell = texts.insert(key, delegate->sizeHint(cellOption, index).height());
            }
            hint = qMax(hint, cell.value());
        }
        heights[r] = view->showGrid() ? hint + 1 : hint;
    }
    return heights;
}

} // namespace

void PreviewFill::sizeRows(QTableView* view, QSortFilterProxyModel* proxy, QAbstractItemModel* model)
{
    const QVector<int> heights = rowHeightsOf(view, model, columnWidthsOf(view));
    for (int r = 0; r < heights.size(); ++r) {
        const int row = proxy->mapFromSource(model->index(r, 0)).row();
        if (row >= 0 && view->rowHeight(row) != heights[r])
            view->setRowHeight(row, heights[r]);
    }
}

PreviewFill::PreviewFill(QTableView* view, QSortFilterProxyModel* proxy, QAbstractItemModel* model)
    : m_view(view), m_proxy(proxy), m_model(model)
{
    m_header = m_view->horizontalHeader()->saveState();
    m_columnWidths = columnWidthsOf(m_view);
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
    const QVector<int> heights = rowHeightsOf(m_view, m_model, m_columnWidths);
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
