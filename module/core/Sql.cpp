#include "core/Sql.h"

#include <vector>

namespace sql {

PGconn* connect(const QString& hostaddr, const QString& port, const QString& database, const QString& user,
                const QString& password, int connectTimeoutSeconds)
{
    const QByteArray host = hostaddr.toUtf8(), portText = port.toUtf8(), db = database.toUtf8(),
                     login = user.toUtf8(), pass = password.toUtf8(),
                     timeout = QByteArray::number(connectTimeoutSeconds);
    const char* keys[] = {"hostaddr", "port", "dbname", "user", "password", "connect_timeout", "client_encoding", nullptr};
    const char* values[] = {host.constData(), portText.constData(), db.constData(), login.constData(),
                            pass.constData(), timeout.constData(), "UTF8", nullptr};
    return PQconnectdbParams(keys, values, 0);
}

QString literal(PGconn* conn, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    if (conn && PQstatus(conn) == CONNECTION_OK) {
        if (char* q = PQescapeLiteral(conn, utf8.constData(), size_t(utf8.size()))) {
            const QString out = QString::fromUtf8(q);
            PQfreemem(q);
            return out;
        }
    }
    // No connection to ask: standard-conforming strings, backslashes written as E''.
    QString body = value;
    body.replace(QLatin1Char('\''), QLatin1String("''"));
    if (body.contains(QLatin1Char('\\'))) {
        body.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        return QLatin1String(" E'") + body + QLatin1Char('\'');
    }
    return QLatin1Char('\'') + body + QLatin1Char('\'');
}

QString identifier(PGconn* conn, const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    if (conn && PQstatus(conn) == CONNECTION_OK) {
        if (char* q = PQescapeIdentifier(conn, utf8.constData(), size_t(utf8.size()))) {
            const QString out = QString::fromUtf8(q);
            PQfreemem(q);
            return out;
        }
    }
    QString body = name;
    body.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + body + QLatin1Char('"');
}

QString Result::text(int row, int col) const
{
    if (!m_res || row >= rows() || col >= columns())
        return QString();
    return QString::fromUtf8(PQgetvalue(m_res, row, col), PQgetlength(m_res, row, col));
}

int Result::toInt(int row, int col, int fallback) const
{
    bool ok = false;
    const int v = text(row, col).toInt(&ok);
    return ok ? v : fallback;
}

double Result::toDouble(int row, int col, double fallback) const
{
    bool ok = false;
    const double v = text(row, col).toDouble(&ok);
    return ok ? v : fallback;
}

QByteArray Result::bytes(int row, int col) const
{
    if (!m_res || row >= rows() || col >= columns())
        return QByteArray();
    return QByteArray(PQgetvalue(m_res, row, col), PQgetlength(m_res, row, col));
}

QString Result::error() const
{
    if (!m_res)
        return QStringLiteral("нет соединения с базой данных");
    return QString::fromUtf8(PQresultErrorMessage(m_res));
}

Result exec(PGconn* conn, const QString& statement)
{
    if (!conn)
        return Result();
    return Result(PQexec(conn, statement.toUtf8().constData()));
}

Result execParams(PGconn* conn, const QString& statement, const QVector<QVariant>& params,
                  bool binaryResult)
{
    if (!conn)
        return Result();
    const int n = params.size();
    std::vector<QByteArray> storage(static_cast<size_t>(n));
    std::vector<const char*> values(static_cast<size_t>(n), nullptr);
    std::vector<int> lengths(size_t(n), 0);
    std::vector<int> formats(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        const QVariant& p = params[i];
        // Only an empty QVariant is NULL: a null text is still the empty text.
        if (!p.isValid())
            continue;
        if (p.type() == QVariant::ByteArray) {
            storage[size_t(i)] = p.toByteArray();
            formats[size_t(i)] = 1;
        } else {
            storage[size_t(i)] = p.toString().toUtf8();
        }
        values[size_t(i)] = storage[size_t(i)].constData();
        lengths[size_t(i)] = storage[size_t(i)].size();
    }
    return Result(PQexecParams(conn, statement.toUtf8().constData(), n, nullptr, values.data(),
                               lengths.data(), formats.data(), binaryResult ? 1 : 0));
}

} // namespace sql
