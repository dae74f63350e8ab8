/*
 * Joins one equality per filter key with "or" inside brackets, so that the leading "and" applies
 * to the whole group. The notes are not used, and the terms come in key order, so equal filters
 * give equal text.
 */
#include "elements/StateFilterText.h"

#include "core/Sql.h"

#include <QStringList>

QString stateFilterText(const QMap<QString, QString>& filter, StateFilterStyle style, PGconn* conn)
{
    if (filter.isEmpty())
        return QString();
    const bool map = style == StateFilterStyle::MapDialog;
    QStringList terms;
    for (auto it = filter.constBegin(); it != filter.constEnd(); ++it) {
        const QString term = QStringLiteral("state_id=") + sql::literal(conn, it.key());
        terms << (map ? QLatin1Char(' ') + term + QLatin1Char(' ') : term);
    }
    const QString joined = terms.join(QStringLiteral(" or "));
    return map ? QStringLiteral(" and (") + joined + QStringLiteral(") ") : QStringLiteral(" and (") + joined + QLatin1Char(')');
}
