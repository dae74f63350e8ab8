#include "core/LockHolders.h"

#include "core/ServerRefusal.h"

#include "core/PersonText.h"

#include <QStringList>

QString lockHoldersText(const QVector<LockSession>& sessions)
{
    QStringList names;
    for (const LockSession& session : sessions) {
        const QString name = personText(session.role, session.application);
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    if (names.isEmpty())
        return QStringLiteral("другой пользователь");
    return (names.size() == 1 ? QStringLiteral("пользователь ") : QStringLiteral("пользователи "))
           + names.join(QStringLiteral("; "));
}

QString writeRefusalText(PGconn* conn, const sql::Result& refused)
{
    return serverRefusal(conn, refused).words;
}

QString noWriteRightText(PGconn* conn)
{
    return QStringLiteral("нет прав на запись в проект (база данных %1): права на запись дает администратор "
                          "сервера или владелец проекта")
        .arg(QString::fromUtf8(PQdb(conn)));
}
