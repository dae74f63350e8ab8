/*
 * Settles the unsaved edits of a position's drawing before it is closed, and remembers a refusal
 * to save until that drawing is open again. Settling puts a key for the position into a set that
 * lives as long as the process; the later refresh takes the key out and calls the installed
 * function, which brings the drawing to the database.
 */
#include "core/UnsavedPositionDrawing.h"

#include "core/HostOutput.h"
#include "core/PositionDocuments.h"
#include "core/ProjectContext.h"
#include "hostqt/qwinwidget.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/mainwnd.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>

namespace {

PositionDrawingRefresh installedRefresh = nullptr;

// The positions whose drawing's edits were given up in this session, by the
// database they belong to (positions of two projects share ids).
QSet<QString>& givenUp()
{
    static QSet<QString> positions;
    return positions;
}

QString givenUpKey(const ProjectContext& ctx, int positionId)
{
    // The database is part of the key, so position 7 of two databases makes two separate entries.
    return QStringLiteral("%1\n%2\n%3\n%4").arg(ctx.SQLHost, ctx.SQLPort, ctx.SQLDatabase).arg(positionId);
}

} // namespace

void setPositionDrawingRefresh(PositionDrawingRefresh refresh)
{
    installedRefresh = refresh;
}

void refreshGivenUpPositionDrawing(const ProjectContext& ctx)
{
    // remove() stands last, so the mark survives while no position is current or its drawing is
    // not open. Once reached, it is used up: one refusal brings at most one refresh.
    if (ctx.PositionID == -1 || !ctx.PositionDrawingOpen || !givenUp().remove(givenUpKey(ctx, ctx.PositionID)))
        return;
    if (!installedRefresh || !findOpenDocument(ctx.PositionDrawingPath))
        return;
    hostPrint(QStringLiteral("\nЧертеж позиции обновляется из БД: изменения элементов, записанные в БД до отказа от "
                             "сохранения чертежа, переносятся в чертеж.\n"));
    installedRefresh(ctx.PositionID);
}

bool settleUnsavedPositionDrawing(const ProjectContext& ctx)
{
    // With no current position or no drawing path there is nothing to ask about, and the caller
    // may go on.
    if (ctx.PositionID == -1 || ctx.PositionDrawingPath.isEmpty())
        return true;
    NcApDocument* doc = findOpenDocument(ctx.PositionDrawingPath);
    if (!doc || !doc->database() || !doc->database()->isModified())
        return true;
    const QString subject = ctx.PositionName.isEmpty() ? ctx.PositionDrawingPath
                                                       : QStringLiteral("чертеже позиции «%1»").arg(ctx.PositionName);
    // Gives the Qt box the host's main window as its parent. It is declared before the box so that
    // it is destroyed after it.
    QWinWidget wrapper(ndsw_ncadMainWnd());
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                    QStringLiteral("Сохранить изменения в %1?").arg(subject), QMessageBox::NoButton, &wrapper);
    // Said apart from the question itself, which names only what it asks about.
    box.setInformativeText(QStringLiteral("Изменения элементов из списка элементов, инспектора и вставки уже записаны "
                                          "в БД и останутся в ней при любом ответе. «Нет» отменяет только изменения "
                                          "самого чертежа: при следующем открытии чертеж позиции будет обновлен из "
                                          "БД."));
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    // Escape means cancel, which ends in the false at the bottom and leaves the drawing open.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes) {
        if (saveDocumentAs(ctx.PositionDrawingPath, ctx))
            return true;
        // A failed save answers false like a cancel, so that the caller does not go on and close a
        // drawing whose edits are not on disk.
        const QString why = QString::fromStdWString(doc->database()->lastFileError());
        hostPrint(QStringLiteral("\nИзменения в %1 не сохранены%2\n")
                      .arg(subject, why.isEmpty() ? QString() : QStringLiteral(": ") + why));
        return false;
    }
    if (box.clickedButton() == no) {
        closeDocument(ctx.PositionDrawingPath);
        // The rows may already hold changes the closed drawing lacks; this mark makes
        // refreshGivenUpPositionDrawing bring them in at the next opening.
        givenUp().insert(givenUpKey(ctx, ctx.PositionID));
        hostPrint(QStringLiteral("\nИзменения в %1 не сохранены по выбору пользователя\n").arg(subject));
        return true;
    }
    return false;
}
