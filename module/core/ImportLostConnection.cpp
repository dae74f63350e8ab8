#include "core/ImportLostConnection.h"

QString importLostConnectionText(const QString& reason)
{
    return QStringLiteral("\nСоединение с сервером базы данных потеряно: %1\nИмпорт не выполнен, ничего из него не записано "
                          "в базу данных. Когда сервер будет доступен, загрузите проект снова (VELKA_LOADPROJECT) и "
                          "повторите импорт.")
        .arg(reason.trimmed());
}
