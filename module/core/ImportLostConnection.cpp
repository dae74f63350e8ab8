#include "core/ImportLostConnection.h"

QString lostConnectionReason(const QString& reason)
{
    const QString text = reason.trimmed();
    if (text.contains(QLatin1String("terminating connection due to administrator command")))
        return QStringLiteral("сервер базы данных остановлен или перезапущен");
    if (text.contains(QLatin1String("terminating connection")) || text.contains(QLatin1String("server closed the connection"))
        || text.contains(QLatin1String("connection to server")) || text.contains(QLatin1String("no connection to the server"))
        || text.isEmpty())
        return QStringLiteral("сервер базы данных закрыл соединение");
    return text;
}

QString importLostConnectionText(const QString& reason)
{
    return QStringLiteral("\nСоединение с сервером базы данных потеряно: %1\nИмпорт не выполнен, ничего из него не записано "
                          "в базу данных. Когда сервер будет доступен, загрузите проект снова (VELKA_LOADPROJECT) и "
                          "повторите импорт.")
        .arg(lostConnectionReason(reason));
}
