/*
 * Joins a database role and the name a session gave itself into one Russian phrase that marks the
 * name as a claim.
 */
#include "core/PersonText.h"

QString personText(const QString& role, const QString& applicationName)
{
    const QString prefix = QStringLiteral("Velka");
    QString from = applicationName.trimmed();
    if (from == prefix || from.startsWith(prefix + QLatin1Char(' '))) {
        from = from.mid(prefix.size()).trimmed();
        // The last @ divides the two parts: "Velka a@b@pc-1" gives the user a@b and the computer
        // pc-1.
        const int at = from.lastIndexOf(QLatin1Char('@'));
        if (at == 0)
            from = QStringLiteral("компьютер %1").arg(from.mid(1));
        else if (at > 0)
            from = QStringLiteral("%1, компьютер %2").arg(from.left(at), from.mid(at + 1));
    }
    if (from.isEmpty())
        return role;
    return role.isEmpty() ? QStringLiteral("по словам программы: %1").arg(from)
                          : QStringLiteral("%1 (по словам его программы: %2)").arg(role, from);
}
