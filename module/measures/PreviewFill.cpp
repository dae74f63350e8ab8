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

// Whether every digit of the font is as wide as every other, and each is
// in the font itself: texts that differ only in their digits are then laid
// out alike (a digit breaks a line where any other would).
bool hasEvenDigits(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '0'; digit <= '9'; ++digit) {
        if (!metrics.inFont(QLatin1Char(digit)) || metrics.horizontalAdvance(QLatin1Char(digit)) != zero)
            return false;
    }
    return true;
}

// A text with every digit made "0".
QString digitsAsZero(QString text)
{
    for (QChar& ch : text) {
        if (ch >= QLatin1Char('1') && ch <= QLatin1Char('9'))
            ch = QLatin1Char('0');
    }
    return text;
}

// What QTableView::sizeHintForRow gives each row of the model (the
// delegates' heights at the columns' widths, plus the grid line), a cell's
// height found once for each distinct text of its column (its digits aside).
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
    const bool wraps = view->wordWrap();
    if (wraps)
        option.features |= QStyleOptionViewItem::WrapText;
    const int defaultHeight = qMax(1, view->verticalHeader()->defaultSectionSize());
    // Names and numbers of a file differ mostly in their digits: with even
    // digits their heights are found once for each shape of text.
    const bool evenDigits = hasEvenDigits(option.font);
    // As the view lays out a wrapped text: within the grid line.
    const int gridLine = wraps && view->showGrid() ? 1 : 0;
    // By column, the heights of the texts of cells without and with a check box.
    QVector<QHash<QString, int>> known(2 * columns);
    QVector<int> heights(rows, 0);
    for (int r = 0; r < rows; ++r) {
        int hint = 0;
        for (int c = 0; c < columns; ++c) {
            if (columnWidths[c] <= 0)
                continue;
            const QModelIndex index = model->index(r, c);
            const QString text = index.data().toString();
            const QString key = evenDigits ? digitsAsZero(text) : text;
            QHash<QString, int>& texts = known[2 * c + (model->flags(index) & Qt::ItemIsUserCheckable ? 1 : 0)];
            auto cell = texts.constFind(key);
            if (cell == texts.constEnd()) {
                QAbstractItemDelegate* delegate = view->itemDelegateForColumn(c);
                if (!delegate)
                    delegate = view->itemDelegate();
                QStyleOptionViewItem cellOption = option;
                cellOption.rect = QRect(0, 0, columnWidths[c] - gridLine, defaultHeight);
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
