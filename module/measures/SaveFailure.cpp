/*
 * Blocks in a modal critical box until the user closes it, then returns false.
 */
#include "measures/SaveFailure.h"

#include <QMessageBox>

bool refuseSave(QWidget* parent, const QString& error)
{
    QMessageBox::critical(parent, QStringLiteral("Ошибка базы данных"),
                          QStringLiteral("Не удалось сохранить данные:\n\n%1").arg(error));
    return false;
}
