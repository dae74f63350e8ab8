/*
 * Takes the current position's drawing over from another user, then opens it again for writing.
 * The checks run from cheapest refusal to the real change: a connection and a position, the right
 * to manage the project, the present holder, the user's consent, and then the take itself. Each
 * failed step prints its reason or returns before the drawing is reopened.
 */
#include "core/DrawingTakeOver.h"

#include "core/HostOutput.h"
#include "core/KeywordPrompt.h"
#include "core/PositionDrawingHold.h"
#include "core/ProjectContext.h"

void cmdTakeDrawing()
{
    ProjectContext& ctx = projectContext();
    if (!ctx.checkConnectionAndPosition())
        return;
    if (!managesProject(ctx.Connection)) {
        hostPrint(QStringLiteral("\nЗабрать чертеж позиции у другого пользователя может только администратор сервера "
                                 "или владелец проекта.\n"));
        return;
    }
    DrawingHolder holder;
    const RowsRead<DrawingHold> read = positionDrawingHolder(ctx.Connection, ctx.PositionID, &holder);
    if (!read) {
        hostPrint(QStringLiteral("\nЧертеж позиции не забран: не удалось узнать, кто его редактирует: %1.\n").arg(read.why()));
        return;
    }
    const DrawingHold now = *read;
    // Held alone is not enough to stop: when the hold is ours but the drawing is still open
    // read-only, the command goes on to the reopening at the end.
    if (now == DrawingHold::Held && !ctx.PositionDrawingReadOnly) {
        hostPrint(QStringLiteral("\nЧертеж позиции уже редактируете вы.\n"));
        return;
    }
    if (now == DrawingHold::HeldElsewhere) {
        // Asked before anything is taken.
        const QString answer = askKeyword(
            QStringLiteral("Да Нет _ Yes No"),
            QStringLiteral("Чертеж позиции редактирует %1. Его изменения, не записанные в БД, останутся только в его "
                           "чертеже. Забрать чертеж? [Да/Нет] <Нет>")
                .arg(holder.describe()));
        // Any answer but the keyword Yes, an empty one included, leaves the hold where it is.
        if (answer != QLatin1String("Yes")) {
            hostPrint(QStringLiteral("\nЧертеж позиции не забран.\n"));
            return;
        }
        QString error;
        // The holder may have changed while the question stood open, so only a result of Held goes
        // on; an empty error is reported as another user having taken the drawing again.
        if (takePositionDrawingHold(ctx.Connection, ctx.PositionID, nullptr, &error, nullptr, true)
            != DrawingHold::Held) {
            hostPrint(QStringLiteral("\nЧертеж позиции не забран: %1\n")
                          .arg(error.isEmpty() ? QStringLiteral("его снова взял другой пользователь") : error));
            return;
        }
        // The role was read before the take, so it names the former holder.
        hostPrint(QStringLiteral("\nЧертеж позиции забран у пользователя %1; ему будет сказано об этом при его "
                                 "следующей команде.\n")
                      .arg(holder.role));
    }
    // The drawing open here is read-only: it is opened again, for writing.
    ctx.setCurrentPosition(ctx.PositionID);
}
