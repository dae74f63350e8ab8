#pragma once

#include <QByteArray>

class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

// Adds the rows of a whole file to an import's preview at once: while the
// rows go in, the view's sort proxy is detached from the model (no per-row
// mapping or view update), then it is attached again, the view keeping its
// column widths and sort order; the rows are sorted once and only the rows
// whose text needs more than one line are sized to their contents.
class PreviewFill
{
public:
    PreviewFill(QTableView* view, QSortFilterProxyModel* proxy, QStandardItemModel* model);
    // Finishes when finish() was not called.
    ~PreviewFill();
    PreviewFill(const PreviewFill&) = delete;
    PreviewFill& operator=(const PreviewFill&) = delete;

    void finish();

private:
    void sizeRows();

    QTableView* m_view;
    QSortFilterProxyModel* m_proxy;
    QStandardItemModel* m_model;
    QByteArray m_header;
    bool m_done = false;
};
