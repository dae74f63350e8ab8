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

bool settleUnsavedPositionDrawing(const ProjectContext& ctx)
{
    if (ctx.PositionID == -1 || ctx.PositionDrawingPath.isEmpty())
        return true;
    NcApDocument* doc = findOpenDocument(ctx.PositionDrawingPath);
    if (!doc || !doc->database() || !doc->database()->isModified())
        return true;
    const QString subject = ctx.PositionName.isEmpty() ? ctx.PositionDrawingPath
                                                       : QStringLiteral("чертеже позиции «%1»").arg(ctx.PositionName);
    QWinWidget wrapper(ndsw_ncadMainWnd());
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                    QStringLiteral("Сохранить изменения в %1?").arg(subject), QMessageBox::NoButton, &wrapper);
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes) {
        if (saveDocumentAs(ctx.PositionDrawingPath, ctx))
            return true;
        const QString why = QString::fromStdWString(doc->database()->lastFileError());
        hostPrint(QStringLiteral("\nИзменения в %1 не сохранены%2\n")
                      .arg(subject, why.isEmpty() ? QString() : QStringLiteral(": ") + why));
        return false;
    }
    if (box.clickedButton() == no) {
        closeDocument(ctx.PositionDrawingPath);
        hostPrint(QStringLiteral("\nИзменения в %1 не сохранены по выбору пользователя\n").arg(subject));
        return true;
    }
    return false;
}
