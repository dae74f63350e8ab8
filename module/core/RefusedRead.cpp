/*
 * Tells the user of a failed read and, for a dialog that is useless without it, arranges for that
 * dialog to close itself. closeRefusedDialog gives the message first and then attaches a
 * RejectWhenShown filter, which acts when the caller shows the dialog.
 */
#include "core/RefusedRead.h"

#include "core/HostOutput.h"

#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QMetaObject>

namespace {

// Rejects its dialog each time it is shown, once the show has ended.
class RejectWhenShown : public QObject
{
public:
    explicit RejectWhenShown(QDialog* dialog) : QObject(dialog), m_dialog(dialog) { dialog->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show)
            QMetaObject::invokeMethod(m_dialog, &QDialog::reject, Qt::QueuedConnection);
        return false;
    }

private:
    QDialog* m_dialog;
};

} // namespace

void showRefusedRead(QWidget* parent, const QString& text)
{
    hostPrint(QLatin1Char('\n') + text + QLatin1Char('\n'));
    warnRefusedRead(parent, text);
}

void warnRefusedRead(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, QStringLiteral("Внимание"), text);
}

void closeRefusedDialog(QDialog* dialog, const QString& text)
{
    showRefusedRead(dialog->parentWidget(), text);
    dialog->setResult(QDialog::Rejected);
    // The dialog is the filter's parent and deletes it.
    new RejectWhenShown(dialog);
}
