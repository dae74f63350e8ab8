#pragma once

#include <QByteArray>
#include <QVector>

class QSortFilterProxyModel;
class QAbstractItemModel;
class QTableView;

// Adds the rows of a whole file to an import's preview at once: while the
// rows go in, the view's sort proxy is detached from the model (no per-row
// mapping or view update); then every row's height is found as the view's
// resizeRowsToContents finds it, once per distinct cell text, the most common
// height becomes the rows' default and only the other rows are resized; the
// proxy is attached again, the view keeping its column widths and sort order,
// and the rows are sorted once.
class PreviewFill
{
public:
    PreviewFill(QTableView* view, QSortFilterProxyModel* proxy, QAbstractItemModel* model);
    // Finishes when finish() was not called.
    ~PreviewFill();
    PreviewFill(const PreviewFill&) = delete;
    PreviewFill& operator=(const PreviewFill&) = delete;

    void finish();

    // Sets every row of a filled view to its contents' height as finish()
    // finds it, the proxy staying attached: after a change to every row at
    // once, in place of resizing the rows one by one.
    static void sizeRows(QTableView* view, QSortFilterProxyModel* proxy, QAbstractItemModel* model);

private:

    QTableView* m_view;
    QSortFilterProxyModel* m_proxy;
    QAbstractItemModel* m_model;
    QByteArray m_header;
    QVector<int> m_columnWidths;
    bool m_done = false;
};
