/*
 * Rewrites libpq's and the server's lines about an ended session as Russian sentences and builds
 * from them the message of an import that could not commit. Lines are recognised by English
 * fragments; the shorter reason is the same sentence without its common beginning, which the
 * import's message supplies itself.
 */
#include "core/ImportLostConnection.h"

QString sessionEndedText(const QString& text)
{
    // Has to come before the general "terminating connection" test below, which this line would
    // also match, losing the words about a restart.
    if (text.contains(QLatin1String("terminating connection due to administrator command")))
        return QStringLiteral("Соединение с сервером базы данных потеряно: сервер базы данных остановлен или "
                              "перезапущен.");
    // The connection's bounds on a silent network (core/Sql.cpp) ended it.
    if (text.contains(QLatin1String("Connection timed out")))
        return QStringLiteral("Соединение с сервером базы данных потеряно: сервер не отвечает (сеть недоступна).");
    if (text.contains(QLatin1String("terminating connection")) ||
        text.contains(QLatin1String("server closed the connection unexpectedly")) ||
        text.contains(QLatin1String("no connection to the server")))
        return QStringLiteral("Соединение с сервером базы данных потеряно: сервер базы данных закрыл соединение.");
    return text;
}

QString lostConnectionReason(const QString& reason)
{
    // The module's words for a session that ended begin with what the message that uses them says.
    const QString lost = QStringLiteral("Соединение с сервером базы данных потеряно: ");
    // Trimming also turns a reason of mere white space into an empty text, which gets the default
    // words at the end.
    QString text = sessionEndedText(reason.trimmed());
    if (text.startsWith(lost)) {
        text = text.mid(lost.size());
        text.chop(1);   // the full stop
    }
    return text.isEmpty() ? QStringLiteral("сервер базы данных закрыл соединение") : text;
}

QString importLostConnectionText(const QString& reason)
{
    return QStringLiteral("\nСоединение с сервером базы данных потеряно: %1\nИмпорт не выполнен, ничего из него не записано "
                          "в базу данных. Когда сервер будет доступен, загрузите проект снова (VELKA_LOADPROJECT) и "
                          "повторите импорт.")
        .arg(lostConnectionReason(reason));
}
