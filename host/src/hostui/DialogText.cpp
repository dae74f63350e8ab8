/*
 * Renders dialogs, message boxes and menus as plain text, so that a transcript can show what a
 * window says and a script can see which controls it may address. For a dialog, dialogText writes
 * the title, the visible texts and then a line per named control from controlLine, which gets the
 * field's caption from labelOf. Password fields have their content left out there, and
 * withoutSecrets cuts the value from command lines that set such a field; both ask isSecret.
 */
#include "DialogText.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QApplication>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTabWidget>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextDocumentFragment>
#include <QTextEdit>

namespace {

QString plain(const QString& text, Qt::TextFormat format)
{
    // AutoText is Qt's default format and leaves the choice to the content, so the same guess is
    // made here; otherwise tags would show up in the text.
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

} // namespace

bool isSecret(const QLineEdit* edit)
{
    // Password, NoEcho and PasswordEchoOnEdit all count as secret, not just the mode that shows
    // dots.
    return edit->echoMode() != QLineEdit::Normal;
}

QString withoutSecrets(const QString& line)
{
    // Group 1 is everything up to and including the space after the field name, group 2 the name
    // itself. A line without that space carries no value and comes back unchanged.
    static const QRegularExpression setLine(QStringLiteral(R"(^(\s*@(?:dialog|window)\s+set\s+(\S+)\s).*$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = setLine.match(line);
    if (!m.hasMatch())
        return line;
    const QString name = m.captured(2);
    const QString field = name.section(QLatin1Char('/'), -1);
    // The name alone decides here, so it works with no dialog open: "@dialog set login/password
    // abc" has the field "password" and becomes "@dialog set login/password …".
    bool secret = field.contains(QLatin1String("pass"), Qt::CaseInsensitive)
                  || field.contains(QStringLiteral("парол"), Qt::CaseInsensitive);
    // Catches fields whose names give no hint, as long as their widget exists. One secret field of
    // that name in any window is enough to cut the value.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            secret = secret || (edit->objectName() == field && isSecret(edit));
    return secret ? m.captured(1) + QStringLiteral("…") : line;
}

namespace {

QString titleLine(QWidget* widget)
{
    return QStringLiteral("\n[%1]").arg(widget->windowTitle());
}

// The label a field is known by: its buddy label, or the one a form layout puts beside it.
QString labelOf(QWidget* field, QWidget* dialog)
{
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->buddy() == field)
            return plain(label->text(), label->textFormat()).remove('&').trimmed();
    // The field may sit inside a container that fills the form's row, so the search climbs from
    // the field towards the dialog until a form layout knows a label for the widget reached.
    for (QWidget* up = field; up && up != dialog; up = up->parentWidget())
        if (auto* form = qobject_cast<QFormLayout*>(up->parentWidget() ? up->parentWidget()->layout() : nullptr))
            if (auto* label = qobject_cast<QLabel*>(form->labelForField(up)))
                return plain(label->text(), label->textFormat()).remove('&').trimmed();
    return QString();
}

// One line per widget a script can act on: its object name (what "@dialog" takes), its kind and
// what the user sees of it.
QString controlLine(QWidget* w, QWidget* dialog)
{
    // A script addresses controls by object name, so unnamed ones are left out, as are Qt's
    // internal parts, whose names start with qt_.
    const QString name = w->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
        return QString();
    auto quoted = [](const QString& t) { return QStringLiteral("«%1»").arg(t); };
    QString kind, shown;
    // The order of the casts matters: radio buttons and check boxes are also QAbstractButtons, and
    // a QDateTimeEdit is also a QAbstractSpinBox, so the special kinds are tested before the
    // general ones.
    if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        kind = QStringLiteral("переключатель");
        shown = quoted(radio->text().remove('&')) + (radio->isChecked() ? QStringLiteral(", выбран") : QString());
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
        kind = QStringLiteral("флажок");
        shown = quoted(check->text().remove('&')) + (check->isChecked() ? QStringLiteral(", отмечен") : QString());
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        kind = QStringLiteral("кнопка");
        // A button with only an icon is described by its tooltip.
        shown = quoted(button->text().remove('&').isEmpty() ? button->toolTip() : button->text().remove('&'));
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        kind = QStringLiteral("список");
        shown = QStringLiteral("выбрано %1").arg(quoted(combo->currentText()));
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // The edit inside a combo box or spin box is part of that control, which gets its own
        // line.
        if (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            return QString();
        kind = QStringLiteral("поле");
        // A password typed into a dialog stays out of every transcript and log.
        shown = isSecret(edit) ? QStringLiteral("пароль (не показывается)") : quoted(edit->text());
    } else if (auto* date = qobject_cast<QDateTimeEdit*>(w)) {
        kind = QStringLiteral("дата");
        shown = quoted(date->text());
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
        kind = QStringLiteral("число");
        shown = quoted(spin->text());
    } else if (qobject_cast<QAbstractItemView*>(w)) {
        kind = QStringLiteral("таблица или список");
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        kind = QStringLiteral("вкладки");
        QStringList names;
        for (int i = 0; i < tabs->count(); ++i)
            names << quoted(tabs->tabText(i).remove('&'));
        shown = names.join(QStringLiteral(", "));
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        // Without a check box a group is only a frame, with nothing to set.
        if (!group->isCheckable())
            return QString();
        kind = QStringLiteral("флажок-группа");
        shown = quoted(group->title().remove('&'));
    } else {
        return QString();
    }
    const QString label = labelOf(w, dialog);
    QString line = QStringLiteral("  %1: %2").arg(name, kind);
    if (!label.isEmpty())
        line += QStringLiteral(" %1").arg(quoted(label));
    // A quoted value directly after the kind needs no comma: "okButton: кнопка «OK»". After a
    // label, or before a value that starts with a word, it gets one: "nameEdit: поле «Имя», «A1»"
    // and "scale: список, выбрано «1:100»".
    if (!shown.isEmpty())
        line += (label.isEmpty() && shown.startsWith(QChar(0x00AB)) ? QStringLiteral(" ") : QStringLiteral(", ")) + shown;
    if (!w->isEnabled())
        line += QStringLiteral(" (недоступно)");
    return line;
}

} // namespace

QString messageBoxText(QWidget* widget)
{
    auto* box = qobject_cast<QMessageBox*>(widget);
    // An empty result tells the caller that the widget is not a message box; a real one gives at
    // least its title line.
    if (!box)
        return QString();
    QString text = titleLine(box) + '\n' + plain(box->text(), box->textFormat());
    if (!box->informativeText().isEmpty())
        text += '\n' + plain(box->informativeText(), box->textFormat());
    return text;
}

QString dialogText(QWidget* dialog)
{
    QString text = titleLine(dialog);
    if (auto* menu = qobject_cast<QMenu*>(dialog)) {
        // A menu's entries are actions rather than child widgets, so the search below would not
        // find them.
        for (const QAction* action : menu->actions())
            if (!action->isSeparator() && action->isVisible())
                text += '\n' + action->text();
        return text;
    }
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        // Visibility is judged relative to the dialog: pages behind the current tab are skipped,
        // while a dialog not on screen itself still gives its text.
        if (!w->isVisibleTo(dialog))
            continue;
        QString shown;
        if (auto* label = qobject_cast<QLabel*>(w))
            shown = plain(label->text(), label->textFormat());
        else if (auto* log = qobject_cast<QPlainTextEdit*>(w))
            shown = log->toPlainText();
        else if (auto* rich = qobject_cast<QTextEdit*>(w))
            shown = rich->toPlainText();
        shown = shown.trimmed();
        if (!shown.isEmpty())
            text += '\n' + shown;
    }
    // Collected in a second pass so that the controls follow the whole text, and so that the
    // heading is written only when there is something to list.
    QStringList controls;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(dialog))
            continue;
        const QString line = controlLine(w, dialog);
        if (!line.isEmpty())
            controls << line;
    }
    if (!controls.isEmpty())
        text += QStringLiteral("\nЭлементы окна (имя для @dialog):\n") + controls.join('\n');
    return text;
}
