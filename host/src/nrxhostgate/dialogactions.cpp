/*
 * Operates dialogs from code as a user would: fills in fields, ticks boxes, chooses items, presses
 * buttons and closes windows. A widget is first located by object name, by a place/name path, by
 * button text or by the wildcard "*", then handled according to its concrete Qt class. Qt setters
 * leave out some signals that user input sends, so these are emitted by hand, or a real click is
 * used, to make the dialog's own handlers run. Actions return true when done and otherwise hand a
 * message to failWith().
 */
#include "hostdialogdriver.h"

#include "dialogactionsupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QRegularExpression>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeView>

namespace HostDialogActions {

namespace {

// Reads with the C locale, so the decimal sign is a dot whatever the user's locale. Callers that
// must refuse bad input have to test the result, not *value.
bool parseDouble(const QString& text, double* value)
{
    bool ok = false;
    *value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        *value = text.trimmed().toDouble(&ok);
    return ok;
}

// "#2" means the row with index 2, counted from 0; a bad or too large number gives -1. An entry
// whose own text begins with '#' can therefore be reached only by its row.
int comboIndex(QComboBox* combo, const QString& item)
{
    if (item.startsWith('#')) {
        bool ok = false;
        const int i = item.mid(1).toInt(&ok);
        return ok && i >= 0 && i < combo->count() ? i : -1;
    }
    int i = combo->findText(item, Qt::MatchExactly);
    if (i < 0)
        i = combo->findText(item, Qt::MatchFixedString); // ignoring case
    return i;
}

// The English name of a standard button ("Ok", "Cancel", "Yes"...), whatever
// its shown text. QMessageBox and QDialogButtonBox share the values.
QString standardName(int button)
{
    switch (button) {
    case QDialogButtonBox::Ok: return QStringLiteral("Ok");
    case QDialogButtonBox::Save: return QStringLiteral("Save");
    case QDialogButtonBox::SaveAll: return QStringLiteral("SaveAll");
    case QDialogButtonBox::Open: return QStringLiteral("Open");
    case QDialogButtonBox::Yes: return QStringLiteral("Yes");
    case QDialogButtonBox::YesToAll: return QStringLiteral("YesToAll");
    case QDialogButtonBox::No: return QStringLiteral("No");
    case QDialogButtonBox::NoToAll: return QStringLiteral("NoToAll");
    case QDialogButtonBox::Abort: return QStringLiteral("Abort");
    case QDialogButtonBox::Retry: return QStringLiteral("Retry");
    case QDialogButtonBox::Ignore: return QStringLiteral("Ignore");
    case QDialogButtonBox::Close: return QStringLiteral("Close");
    case QDialogButtonBox::Cancel: return QStringLiteral("Cancel");
    case QDialogButtonBox::Discard: return QStringLiteral("Discard");
    case QDialogButtonBox::Help: return QStringLiteral("Help");
    case QDialogButtonBox::Apply: return QStringLiteral("Apply");
    case QDialogButtonBox::Reset: return QStringLiteral("Reset");
    case QDialogButtonBox::RestoreDefaults: return QStringLiteral("RestoreDefaults");
    // Buttons without a standard value give an empty name, which buttonOf() takes as no match.
    default: return QString();
    }
}

QString standardButtonName(QDialogButtonBox* box, QAbstractButton* button)
{
    return standardName(int(box->standardButton(button)));
}

QString messageButtonName(QMessageBox* box, QAbstractButton* button)
{
    return standardName(int(box->standardButton(button)));
}

} // namespace

namespace {

// The text of the tab whose page is w, when w is a tab widget's page.
QString tabTextOf(QWidget* w)
{
    // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the page's
    // grandparent. indexOf() then tells a page from other widgets at that depth.
    QWidget* stack = w->parentWidget();
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    const int index = tabs ? tabs->indexOf(w) : -1;
    return index < 0 ? QString() : plainText(tabs->tabText(index));
}

// A place may be given as an object name, a window title or the text of a tab.
bool isPlace(QWidget* w, const QString& place)
{
    return w->objectName() == place || w->windowTitle() == place || tabTextOf(w) == place;
}

bool isBelowPlace(QWidget* w, QWidget* root, const QString& place)
{
    for (QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
        if (isPlace(a, place))
            return true;
        // The root is tested before the walk stops, so the dialog's own name or title can serve as
        // the place.
        if (a == root)
            break;
    }
    return false;
}

// Several tabs may hold widgets of the same name; the place tells them apart. The first one
// visible wins, else the first hidden one, such as a field on a tab that is not current.
QWidget* findQualified(QWidget* root, const QString& place, const QString& name)
{
    QWidget* hit = nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name)) {
        if (!isBelowPlace(w, root, place))
            continue;
        // isVisibleTo() asks whether the widget would show once the root does, so this also works
        // before the dialog is on screen.
        if (w->isVisibleTo(root))
            return w;
        if (!hit)
            hit = w;
    }
    return hit;
}

} // namespace

QWidget* find(QWidget* dialog, const QString& name)
{
    if (!dialog)
        return nullptr;
    if (dialog->objectName() == name)
        return dialog;
    // The last slash divides the path: "General/Size/width" looks for "width" below the place
    // "General/Size". A slash at the start or the end does not count, which also keeps the place
    // from being empty; an empty place would match unnamed widgets.
    const int slash = name.lastIndexOf('/');
    if (slash > 0 && slash + 1 < name.size())
        if (QWidget* w = findQualified(dialog, name.left(slash), name.mid(slash + 1)))
            return w;
    // Reached for plain names, and for paths that found nothing, as an object name may itself
    // contain a slash.
    return dialog->findChild<QWidget*>(name);
}

bool setText(QWidget* dialog, const QString& name, const QString& text, QString* error)
{
    if (!dialog)
        return failWith(error, QStringLiteral("no dialog"));
    // "*" spares the caller a name: it means the value of an input dialog, or else the first line
    // edit in the dialog.
    if (name == QLatin1String("*")) {
        if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
            switch (input->inputMode()) {
            case QInputDialog::IntInput: input->setIntValue(text.trimmed().toInt()); break;
            case QInputDialog::DoubleInput: {
                double v = 0;
                parseDouble(text, &v);
                input->setDoubleValue(v);
                break;
            }
            case QInputDialog::TextInput: input->setTextValue(text); break;
            }
            return true;
        }
        QLineEdit* edit = dialog->findChild<QLineEdit*>();
        if (!edit)
            return failWith(error, QStringLiteral("no text field in the dialog"));
        edit->setText(text);
        // setText() emits textChanged but not textEdited, and editingFinished normally needs Enter
        // or a loss of focus. Handlers bound to these two would otherwise miss the change.
        emit edit->textEdited(text);
        emit edit->editingFinished();
        return true;
    }
    QWidget* w = find(dialog, name);
    if (!w)
        return failWith(error, QStringLiteral("no widget named %1").arg(name));
    return setWidgetText(w, text, error);
}

// Picks the setter by widget class. Text that cannot be read as the number or date a field needs
// is refused before the widget is touched.
bool setWidgetText(QWidget* w, const QString& text, QString* error)
{
    const QString name = w->objectName();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(text);
        emit edit->textEdited(text);
        emit edit->editingFinished();
    } else if (auto* te = qobject_cast<QTextEdit*>(w)) {
        te->setPlainText(text);
    } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
        pe->setPlainText(text);
    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        if (!ok)
            return failWith(error, QStringLiteral("not an integer: %1").arg(text));
        // The spin box limits the value to its range: 500 in a box of 1..255 becomes 255, and the
        // result is still true.
        spin->setValue(v);
    } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w)) {
        double v = 0;
        if (!parseDouble(text, &v))
            return failWith(error, QStringLiteral("not a number: %1").arg(text));
        dspin->setValue(v);
    } else if (auto* dt = qobject_cast<QDateTimeEdit*>(w)) {
        // The day and the time as written, in the editor's own time spec: a
        // day whose local midnight is skipped is set as any other.
        const QStringList parts = text.trimmed().split(QRegularExpression(QStringLiteral("[T ]")));
        const QDate day = QDate::fromString(parts.value(0), Qt::ISODate);
        // "2024-03-10" alone means midnight, and "2024-03-10T08:30" or the same with one space
        // sets the time too. Two spaces give three parts, the middle one empty, and are refused
        // below.
        const QTime time = parts.size() > 1 ? QTime::fromString(parts.value(1), Qt::ISODate) : QTime(0, 0);
        const QDateTime value(day, time, dt->timeSpec());
        if (parts.size() > 2 || !day.isValid() || !time.isValid() || !value.isValid())
            return failWith(error, QStringLiteral("not an ISO date: %1").arg(text));
        dt->setDateTime(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // An editable combo takes text it does not list; another one must have the item, so the
        // text is treated as a choice.
        if (combo->isEditable()) {
            combo->setEditText(text);
            if (combo->lineEdit())
                emit combo->lineEdit()->editingFinished();
        } else {
            return chooseInCombo(combo, text, error);
        }
    } else {
        return failWith(error, QStringLiteral("%1 takes no text").arg(name));
    }
    return true;
}

// Sets the state asked for instead of toggling: a button already in that state is not clicked and
// sends no signals.
bool setChecked(QWidget* dialog, const QString& name, bool checked, QString* error)
{
    QWidget* w = find(dialog, name);
    if (!w)
        return failWith(error, QStringLiteral("no widget named %1").arg(name));
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        if (!group->isCheckable())
            return failWith(error, QStringLiteral("%1 is not checkable").arg(name));
        group->setChecked(checked);
        return true;
    }
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (!button || !button->isCheckable())
        return failWith(error, QStringLiteral("%1 is not checkable").arg(name));
    if (button->isChecked() != checked)
        button->click(); // as the user: clicked and toggled are emitted
    // click() does nothing on a disabled button, so its state is set directly here, without a
    // clicked signal.
    if (button->isChecked() != checked) // an exclusive radio cannot be unchecked by a click
        button->setChecked(checked);
    return true;
}

// The item of a tree-popup combo with the text, anywhere in its model
// (exact text first, then ignoring case), in tree order.
QModelIndex findNestedComboItem(const QAbstractItemModel* model, const QModelIndex& parent, const QString& text,
                                Qt::CaseSensitivity cs)
{
    // Depth first: an item is compared before its children, and its whole branch before the next
    // sibling. Only column 0 is searched; an invalid index means not found.
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data(Qt::DisplayRole).toString().compare(text, cs) == 0)
            return index;
        const QModelIndex below = findNestedComboItem(model, index, text, cs);
        if (below.isValid())
            return below;
    }
    return QModelIndex();
}

// A combo whose pop-up is a tree: the item becomes current wherever it sits,
// as the module's own preselection makes it (root moved to its parent, row
// chosen, root restored).
bool chooseInTreeCombo(QComboBox* combo, const QString& item, QString* error)
{
    // The whole tree is searched for the exact case before case is ignored, so an exact match deep
    // in the tree wins over an earlier item that differs in case.
    QModelIndex found = findNestedComboItem(combo->model(), QModelIndex(), item, Qt::CaseSensitive);
    if (!found.isValid())
        found = findNestedComboItem(combo->model(), QModelIndex(), item, Qt::CaseInsensitive);
    if (!found.isValid())
        return failWith(error, QStringLiteral("%1 has no item %2").arg(combo->objectName(), item));
    // setCurrentIndex() counts rows below the combo's root index. Without the move, row 2 of a
    // nested branch would select row 2 of the top level.
    combo->setRootModelIndex(found.parent());
    combo->setCurrentIndex(found.row());
    combo->setRootModelIndex(QModelIndex());
    // setCurrentIndex() does not emit activated, which marks a choice by the user, so it is sent
    // here. The number is the row within the item's parent.
    emit combo->activated(combo->currentIndex());
    return true;
}

bool chooseInCombo(QComboBox* combo, const QString& item, QString* error)
{
    // "#" forms skip the tree search, so in a tree combo they count the rows at the combo's root.
    if (qobject_cast<QTreeView*>(combo->view()) && !item.startsWith('#'))
        return chooseInTreeCombo(combo, item, error);
    const int i = comboIndex(combo, item);
    if (i < 0)
        return failWith(error, QStringLiteral("%1 has no item %2").arg(combo->objectName(), item));
    combo->setCurrentIndex(i);
    emit combo->activated(i);
    return true;
}

// Accepts combos, item views and tab widgets. "*" takes the first combo in the dialog, or the
// first item view if there is no combo. A null dialog ends in the same error as an unknown name.
bool choose(QWidget* dialog, const QString& name, const QString& item, QString* error)
{
    QWidget* w = nullptr;
    if (name == QLatin1String("*") && dialog) {
        w = dialog->findChild<QComboBox*>();
        if (!w)
            w = dialog->findChild<QAbstractItemView*>();
    } else {
        w = find(dialog, name);
    }
    if (!w)
        return failWith(error, QStringLiteral("no widget named %1").arg(name));
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return chooseInCombo(combo, item, error);
    if (auto* view = qobject_cast<QAbstractItemView*>(w))
        return clickItem(view, item, error);
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < tabs->count(); ++i)
            if (plainText(tabs->tabText(i)).compare(item, Qt::CaseInsensitive) == 0
                || item == QStringLiteral("#%1").arg(i)) {
                tabs->setCurrentIndex(i);
                return true;
            }
        return failWith(error, QStringLiteral("%1 has no tab %2").arg(name, item));
    }
    return failWith(error, QStringLiteral("%1 has no items").arg(name));
}

namespace {

// The button a click by NAME-OR-TEXT takes, or null.
QAbstractButton* buttonOf(QWidget* dialog, const QString& nameOrText)
{
    if (auto* named = qobject_cast<QAbstractButton*>(find(dialog, nameOrText)))
        return named;
    const QString wanted = plainText(nameOrText);
    const auto buttons = dialog->findChildren<QAbstractButton*>();
    // By text: a visible button first, else one not shown yet (just laid out).
    QAbstractButton* hit = nullptr;
    for (QAbstractButton* b : buttons)
        if (plainText(b->text()).compare(wanted, Qt::CaseInsensitive) == 0
            && (!hit || (b->isVisible() && !hit->isVisible())))
            hit = b;
    if (hit)
        return hit;
    auto* box = qobject_cast<QMessageBox*>(dialog);
    for (QAbstractButton* b : buttons) {
        QString role;
        if (box)
            role = messageButtonName(box, b);
        // Outside a message box, or when that gave no name, the button box that is the button's
        // parent is asked.
        if (role.isEmpty())
            if (auto* bb = qobject_cast<QDialogButtonBox*>(b->parentWidget()))
                role = standardButtonName(bb, b);
        if (!role.isEmpty() && role.compare(wanted, Qt::CaseInsensitive) == 0)
            return b;
    }
    return nullptr;
}

} // namespace

// Uses the same button search as click() but presses nothing, so a caller can test for a button
// beforehand.
bool canClick(QWidget* dialog, const QString& nameOrText)
{
    if (!dialog)
        return false;
    if (auto* menu = qobject_cast<QMenu*>(dialog))
        return menuHasItem(menu, nameOrText);
    return buttonOf(dialog, nameOrText) != nullptr;
}

bool click(QWidget* dialog, const QString& nameOrText, QString* error)
{
    if (!dialog)
        return failWith(error, QStringLiteral("no dialog"));
    if (auto* menu = qobject_cast<QMenu*>(dialog))
        return triggerMenuItem(menu, nameOrText, error);
    QAbstractButton* hit = buttonOf(dialog, nameOrText);
    if (!hit)
        return failWith(error, QStringLiteral("no button %1").arg(nameOrText));
    // The slots run before click() returns and may close the dialog, so neither the button nor the
    // dialog is used afterwards.
    hit->click();
    return true;
}

// In a message box this presses the default button, or the first one with an accept or yes role,
// so that the box reports which button was clicked. Without such a button, and for other dialogs,
// QDialog::accept() is called.
bool accept(QWidget* dialog, QString* error)
{
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        QAbstractButton* b = box->defaultButton();
        if (!b)
            for (QAbstractButton* candidate : box->buttons()) {
                const auto role = box->buttonRole(candidate);
                if (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole) {
                    b = candidate;
                    break;
                }
            }
        if (b) {
            b->click();
            return true;
        }
    }
    if (auto* d = qobject_cast<QDialog*>(dialog)) {
        d->accept();
        return true;
    }
    return failWith(error, QStringLiteral("not a dialog"));
}

// The order of the tests matters: progress dialogs and message boxes are QDialogs too, and the
// general branch would take them before their cancel() or escape button was tried.
bool reject(QWidget* dialog, QString* error)
{
    if (auto* progress = qobject_cast<QProgressDialog*>(dialog)) {
        progress->cancel();
        return true;
    }
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        // With no escape button the box falls through to reject() below.
        if (QAbstractButton* b = box->escapeButton()) {
            b->click();
            return true;
        }
    }
    if (auto* d = qobject_cast<QDialog*>(dialog)) {
        d->reject();
        return true;
    }
    if (dialog) {
        // Other widgets, such as menus, are simply closed, whereas accept() refuses them.
        dialog->close();
        return true;
    }
    return failWith(error, QStringLiteral("no dialog"));
}

} // namespace HostDialogActions
