/*
 * Tells whether the user changed anything in a dialog by comparing two text snapshots of its input
 * fields. The caller takes one snapshot once the dialog is filled and hands it back on closing; a
 * second is taken then, and a question is asked if the two differ.
 */
#include "core/UnsavedInput.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

// The text of one field; false for a widget that takes no input of its own
// (a label, a push button, the line edit inside a spin or combo box).
bool fieldValue(const QWidget* widget, QString* value)
{
    // The line edit inside a spin or combo box is a child widget too; the box itself reports that
    // text, so it is not listed twice.
    const QWidget* parent = widget->parentWidget();
    if (qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent))
        return false;
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        *value = spin->text();
    else if (auto* combo = qobject_cast<const QComboBox*>(widget))
        *value = combo->currentText();
    else if (auto* line = qobject_cast<const QLineEdit*>(widget))
        *value = line->text();
    else if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        *value = plain->toPlainText();
    else if (auto* rich = qobject_cast<const QTextEdit*>(widget))
        *value = rich->toPlainText();
    else if (auto* button = qobject_cast<const QAbstractButton*>(widget); button && button->isCheckable())
        *value = QString::number(button->isChecked());
    else
        return false;
    return true;
}

} // namespace

QStringList inputSnapshot(const QWidget* root)
{
    QStringList values;
    // The search goes through all nested levels. The comparison is by position, so a field added
    // or removed while the dialog is open counts as a change as well.
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        QString value;
        if (fieldValue(widget, &value))
            values << widget->objectName() + QLatin1Char('=') + value;
    }
    return values;
}

bool mayDiscardInput(QWidget* dialog, const QStringList& shown)
{
    if (inputSnapshot(dialog) == shown)
        return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Внимание"),
                    QStringLiteral("Введенные данные не сохранены. Закрыть окно без сохранения?"), QMessageBox::NoButton,
                    dialog);
    QPushButton* discard = box.addButton(QStringLiteral("Закрыть без сохранения"), QMessageBox::DestructiveRole);
    QPushButton* stay = box.addButton(QStringLiteral("Вернуться к вводу"), QMessageBox::RejectRole);
    box.setDefaultButton(stay);
    // Escape counts as going back to the input, so only a click on the discard button gives true.
    box.setEscapeButton(stay);
    box.exec();
    return box.clickedButton() == discard;
}
