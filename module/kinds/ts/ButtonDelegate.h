#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class TSMeasure;

// Draws a push button in a cell that carries a measurement record (user data)
// with the text of user role + 1, and reports a click on it. Cells without a
// record are drawn and edited as usual.
class ButtonDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ButtonDelegate(QObject* parent = nullptr);
    ~ButtonDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The record of a cell, or null.
    static TSMeasure* recordOf(const QModelIndex& index);

signals:
    void btnClicked(TSMeasure* measure);

private:
    QPersistentModelIndex pressedIndex;
};
