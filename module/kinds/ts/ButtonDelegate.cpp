/*
 * Makes cells that carry a TSMeasure pointer look and act like push buttons, and leaves other
 * cells to the standard delegate apart from where their text is kept. recordOf() makes that choice
 * for painting, editing and mouse events alike. A press stores the cell in pressedIndex, which
 * paint() reads to draw it sunken, and a release on the same cell clears it and emits btnClicked.
 */
#include "kinds/ts/ButtonDelegate.h"

#include "kinds/ts/TSMeasure.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace {

constexpr int kButtonTextRole = Qt::UserRole + 1;

// The style option holds a const widget, hence the cast; when the widget is not an item view,
// nothing is repainted.
void repaintView(const QStyleOptionViewItem& option)
{
    if (auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(option.widget)))
        view->viewport()->update();
}

} // namespace

ButtonDelegate::ButtonDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

ButtonDelegate::~ButtonDelegate() = default;

// Null comes back both for a cell with no such data and for one that stores a null pointer, so
// both count as plain cells.
TSMeasure* ButtonDelegate::recordOf(const QModelIndex& index)
{
    const QVariant data = index.data(Qt::UserRole);
    if (!data.canConvert<TSMeasure*>())
        return nullptr;
    return data.value<TSMeasure*>();
}

void ButtonDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!recordOf(index)) {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = index.data(kButtonTextRole).toString();
        // The button text role wins over the display text, which stays in use when that role is
        // empty.
        if (!text.isEmpty())
            opt.text = text;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    const bool enabled = index.flags() & Qt::ItemIsEnabled;
    // The index is persistent, so it follows its row when the model inserts or moves rows, and
    // turns invalid when the row is removed.
    const bool pressed = pressedIndex.isValid() && pressedIndex == index;
    QStyleOptionButton button;
    // Leaves a margin of 2 pixels on each side: a cell of 100 by 30 gets a button of 96 by 26.
    button.rect = option.rect.adjusted(2, 2, -2, -2);
    button.text = index.data(kButtonTextRole).toString();
    button.palette = option.palette;
    button.state = QStyle::State_Raised;
    button.state |= enabled ? QStyle::State_Enabled : QStyle::State_ReadOnly;
    if (pressed)
        button.state |= QStyle::State_Sunken;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);

    // The painter is shared with the other cells, so its pen and brush are put back afterwards.
    painter->save();
    const QColor edge = !enabled ? QColor(Qt::lightGray) : (pressed ? QColor(Qt::darkGray) : QColor(Qt::gray));
    painter->setPen(QPen(edge, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(button.rect);
    painter->restore();
}

QWidget* ButtonDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    // A null editor keeps a button cell from opening for text input.
    if (recordOf(index) || !(index.flags() & Qt::ItemIsEditable))
        return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void ButtonDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The text is read from the role that paint() prefers, so the editor starts with what the cell
    // shows.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(index.data(kButtonTextRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void ButtonDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // Both roles get the same text, so views that read only the display role agree with this
        // delegate.
        model->setData(index, line->text(), kButtonTextRole);
        model->setData(index, line->text(), Qt::DisplayRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

bool ButtonDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    TSMeasure* record = recordOf(index);
    if (!record)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // A disabled button takes no press and emits no click.
    if (!(index.flags() & Qt::ItemIsEnabled))
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!option.rect.contains(mouse->pos()))
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        // Remembered until the release, which must fall on this same cell to count as a click.
        pressedIndex = index;
        repaintView(option);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && pressedIndex.isValid() && pressedIndex == index) {
        // Cleared before the signal, so a slot that repaints or opens a dialog finds the button
        // already up.
        pressedIndex = QPersistentModelIndex();
        repaintView(option);
        emit btnClicked(record);
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
