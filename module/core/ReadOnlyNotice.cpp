/*
 * Keeps one warning box for the main window and finds it again by object name among the window's
 * children; no pointer is stored that could outlive a box deleted on closing.
 */
#include "core/ReadOnlyNotice.h"

#include "nrxhostgate/mainwnd.h"

#include <QMessageBox>

namespace {

const char* const kNoticeName = "ReadOnlyDrawingNotice";

QMessageBox* shownBox()
{
    QWidget* window = hostMainWindow();
    return window ? window->findChild<QMessageBox*>(QLatin1String(kNoticeName)) : nullptr;
}

} // namespace

void showReadOnlyNotice(const QString& text)
{
    QWidget* window = hostMainWindow();
    if (!window)
        return;
    QMessageBox* box = shownBox();
    if (!box) {
        box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Чертеж позиции только для чтения"), QString(),
                              QMessageBox::Ok, window);
        box->setObjectName(QLatin1String(kNoticeName));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
    }
    box->setText(text.trimmed());
    box->show();
    // A box already open may lie behind other windows, and show alone would not bring it forward.
    box->raise();
}

QString shownReadOnlyNotice()
{
    const QMessageBox* box = shownBox();
    // A closed box can still be found until its deferred deletion runs, hence the visibility test.
    return box && box->isVisible() ? box->text() : QString();
}
