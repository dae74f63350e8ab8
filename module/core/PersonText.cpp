#include "core/PersonText.h"

QString personText(const QString& role, const QString& applicationName)
{
    const QString prefix = QStringLiteral("Velka ");
    QString from = applicationName.trimmed();
    if (from.startsWith(prefix)) {
        from = from.mid(prefix.size());
        const int at = from.lastIndexOf(QLatin1Char('@'));
        if (at > 0)
            from = QStringLiteral("%1, компьютер %2").arg(from.left(at), from.mid(at + 1));
    }
    if (from.isEmpty())
        return role;
    return role.isEmpty() ? from : QStringLiteral("%1 (%2)").arg(role, from);
}
