#pragma once

#include <QGuiApplication>
#include <QInputDialog>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <algorithm>

// Asks for a name, proposing one: the dialog is wide enough to show the
// proposed name whole (up to half the screen's width). `ok` says whether
// the user accepted it.
inline QString askName(QWidget* parent, const QString& title, const QString& label, const QString& proposed, bool* ok)
{
    QInputDialog dialog(parent);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(proposed);
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() / 2 : 640;
    // The text's width, the edit's frame and margins, and the dialog's own margins.
    const int wanted = dialog.fontMetrics().horizontalAdvance(proposed) + 60;
    const QSize hint = dialog.sizeHint();
    dialog.resize(std::max(hint.width(), std::min(wanted, room)), hint.height());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted ? dialog.textValue() : QString();
}
