#include "core/Sql.h"

#include "core/ImportLostConnection.h"
#include "core/LockWaitBound.h"
#include "core/LockWaitWatch.h"
#include "core/SqlStatementCount.h"

#include <QElapsedTimer>
#include <QtEndian>
#include <QSysInfo>
#include <QTextCodec>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <type_traits>

#include <utility>
#include <vector>

namespace sql {

QString serverText(const QByteArray& bytes)
{
    QTextCodec::ConverterState state;
    const QString utf8 = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0)
        return utf8;
    if (QTextCodec* cp1251 = QTextCodec::codecForName("Windows-1251"))
        return cp1251->toUnicode(bytes);
    return utf8;
}

QString scramPassword(PGconn* conn, const QString& role, const QString& password)
{
    if (!conn)
        return QString();
    char* hashed = PQencryptPasswordConn(conn, password.toUtf8().constData(), role.toUtf8().constData(),
                                         "scram-sha-256");
    if (!hashed)
        return QString();
    const QString text = QString::fromUtf8(hashed);
    PQfreemem(hashed);
    return text;
}

QString connectionError(PGconn* conn)
{
    if (!conn || PQstatus(conn) == CONNECTION_OK)
        return QString();
    // A session the server ended is said in the module's words.
    return sessionEndedText(serverText(QByteArray(PQerrorMessage(conn))).trimmed());
}

QString numericHostAddress(const QString& host)
{
    const QByteArray name = host.toUtf8();
    unsigned char probe[sizeof(in6_addr)];
    if (inet_pton(AF_INET, name.constData(), probe) == 1 || inet_pton(AF_INET6, name.constData(), probe) == 1)
        return host;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (name.isEmpty() || getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found)
        return QString();
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    freeaddrinfo(found);
    return ok ? QString::fromLatin1(text) : QString();
}

QString applicationName()
{
    const QByteArray login = qgetenv("USER").isEmpty() ? qgetenv("USERNAME") : qgetenv("USER");
    // The server keeps 63 bytes of it.
    return QStringLiteral("Velka %1@%2").arg(QString::fromLocal8Bit(login), QSysInfo::machineHostName()).left(60);
}

namespace {

// libpq reads the server's last words on a session it ends (a restart's "terminating connection
// due to administrator command") while no statement waits for them, and hands them on as a
// notice, which would reach the user raw; the statement that next finds the session gone
// reports it in the module's words. Other notices go where libpq sends them.
void passNotice(void*, const PGresult* notice)
{
    const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity && (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0))
        return;
    std::fputs(PQresultErrorMessage(notice), stderr);
}

ConnectionSecurity& projectSecurity()
{
    static ConnectionSecurity security;
    return security;
}

std::atomic<int> newConnectionsLockWaitMs{kLockWaitMs};

} // namespace

int lockWaitMs()
{
    return newConnectionsLockWaitMs.load();
}

void setLockWaitMs(int ms)
{
    newConnectionsLockWaitMs = ms > 0 ? ms : kLockWaitMs;
}

const QStringList& sslModes()
{
    static const QStringList modes{QStringLiteral("disable"), QStringLiteral("allow"),     QStringLiteral("prefer"),
                                   QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes;
}

ConnectionSecurity connectionSecurity()
{
    return projectSecurity();
}

void setConnectionSecurity(const ConnectionSecurity& security)
{
    projectSecurity() = security;
}

PGconn* connect(const QString& hostaddr, const QString& port, const QString& database, const QString& user,
                const QString& password, int connectTimeoutSeconds, int silenceBoundSeconds)
{
    return connect(projectSecurity(), hostaddr, port, database, user, password, connectTimeoutSeconds,
                   silenceBoundSeconds);
}

PGconn* connect(const ConnectionSecurity& security, const QString& hostaddr, const QString& port,
                const QString& database, const QString& user, const QString& password, int connectTimeoutSeconds,
                int silenceBoundSeconds)
{
    const QString numeric = hostaddr.isEmpty() ? hostaddr : numericHostAddress(hostaddr);
    const bool named = numeric != hostaddr;
    // A name that does not resolve goes to libpq as the host alone: its
    // message then says that the name is unknown.
    const QByteArray address = numeric.toUtf8(), name = hostaddr.toUtf8(), portText = port.toUtf8(),
                     db = database.toUtf8(), login = user.toUtf8(), pass = password.toUtf8(),
                     timeout = QByteArray::number(connectTimeoutSeconds);
    std::vector<const char*> keys, values;
    const auto add = [&](const char* key, const QByteArray& value) {
        keys.push_back(key);
        values.push_back(value.constData());
    };
    // A numeric address goes as the host's name too: a verified TLS session
    // checks the server's certificate against it.
    if (!hostaddr.isEmpty())
        add("host", name);
    if (!named || !numeric.isEmpty())
        add("hostaddr", named ? address : name);
    add("port", portText);
    add("dbname", db);
    add("user", login);
    add("password", pass);
    add("connect_timeout", timeout);
    const QByteArray sslMode = security.mode.toUtf8(), rootCertificate = security.rootCertificate.toUtf8();
    if (!sslMode.isEmpty())
        add("sslmode", sslMode);
    if (!rootCertificate.isEmpty())
        add("sslrootcert", rootCertificate);
    // A host gone silent (a cut network, a computer switched off) is noticed
    // within the silence bound at both ends, instead of the system's two
    // hours: the server then ends its session and frees the drawing it held
    // (the server's side through the tcp_ settings below). Keepalives probe
    // only an idle line (half the bound idle, then six probes over the other
    // half); data sent and never acknowledged (a statement or a drawing on
    // its way when the network dropped) would wait for the system's
    // retransmissions, about fifteen minutes, but for the user timeout, the
    // same bound.
    const int bound = qMax(silenceBoundSeconds, 2);
    const QByteArray idle = QByteArray::number(bound / 2), interval = QByteArray::number(qMax(bound / 12, 1)),
                     userTimeout = QByteArray::number(bound * 1000), on("1"), probes("6");
    add("keepalives", on);
    add("keepalives_idle", idle);
    add("keepalives_interval", interval);
    add("keepalives_count", probes);
    add("tcp_user_timeout", userTimeout);
    // The module's names are those of the project's schema: neither a
    // search path the owner of the database set for it, nor a temporary
    // table of the session, takes their place. The session runs as the
    // user who logged in, whatever role a database or role setting names.
    // No statement waits for another session without bound.
    const QByteArray options = QStringLiteral("-c search_path=public,pg_temp -c role=none -c tcp_keepalives_idle=%1 "
                                              "-c tcp_keepalives_interval=%2 -c tcp_keepalives_count=%3 "
                                              "-c tcp_user_timeout=%4 -c lock_timeout=%5")
                                   .arg(QString::fromLatin1(idle), QString::fromLatin1(interval),
                                        QString::fromLatin1(probes), QString::fromLatin1(userTimeout))
                                   .arg(lockWaitMs())
                                   .toUtf8();
    add("options", options);
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    // Another user's host that waits for this session says whose it is.
    const QByteArray application = applicationName().toUtf8();
    add("application_name", application);
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (conn)
        PQsetNoticeReceiver(conn, &passNotice, nullptr);
    return conn;
}

namespace {

// What libpq's escape function makes of the text on a working connection;
// without one, or when it fails, what the offline quoting makes of it.
QString escaped(PGconn* conn, const QString& text, char* (*escape)(PGconn*, const char*, size_t),
                QString (*offline)(QString))
{
    if (conn && PQstatus(conn) == CONNECTION_OK) {
        const QByteArray utf8 = text.toUtf8();
        if (char* q = escape(conn, utf8.constData(), size_t(utf8.size()))) {
            const QString out = QString::fromUtf8(q);
            PQfreemem(q);
            return out;
        }
    }
    return offline(text);
}

} // namespace

namespace {

template <class Integer>
QString integerArrayText(const QVector<Integer>& values)
{
    // Digits and commas only: written as bytes, widened once.
    QByteArray text;
    text.reserve(values.size() * 7 + 2);
    text += '{';
    char digits[24];
    for (int i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += ',';
        text.append(digits, int(std::to_chars(digits, digits + sizeof digits, values[i]).ptr - digits));
    }
    text += '}';
    return QString::fromLatin1(text);
}

} // namespace

QString integerArray(const QVector<int>& values) { return integerArrayText(values); }

QString integerArray(const QVector<qint64>& values) { return integerArrayText(values); }

QString textArray(const QStringList& values)
{
    int size = 2;
    for (const QString& v : values)
        size += v.size() + 3;
    QString out;
    out.reserve(size);
    out += QLatin1Char('{');
    for (int i = 0; i < values.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        out += QLatin1Char('"');
        const QString& v = values[i];
        const auto plain = [](QChar c) { return c != QLatin1Char('\\') && c != QLatin1Char('"'); };
        if (std::all_of(v.begin(), v.end(), plain)) {
            out += v;
        } else {
            for (const QChar c : v) {
                if (!plain(c))
                    out += QLatin1Char('\\');
                out += c;
            }
        }
        out += QLatin1Char('"');
    }
    out += QLatin1Char('}');
    return out;
}

QString literal(PGconn* conn, const QString& value)
{
    return escaped(conn, value, &PQescapeLiteral, [](QString body) -> QString {
        // No connection to ask: standard-conforming strings, backslashes written as E''.
        body.replace(QLatin1Char('\''), QLatin1String("''"));
        if (body.contains(QLatin1Char('\\'))) {
            body.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            return QLatin1String(" E'") + body + QLatin1Char('\'');
        }
        return QLatin1Char('\'') + body + QLatin1Char('\'');
    });
}

QString identifier(PGconn* conn, const QString& name)
{
    return escaped(conn, name, &PQescapeIdentifier, [](QString body) -> QString {
        body.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + body + QLatin1Char('"');
    });
}

QString Result::text(int row, int col) const
{
    if (!m_res || row >= rows() || col >= columns())
        return QString();
    return QString::fromUtf8(PQgetvalue(m_res, row, col), PQgetlength(m_res, row, col));
}

namespace {

// A plain number as the server writes one ("-12", "10.25", "1e+20"): read from the value's bytes,
// where going through a text would cost an allocation per value. False for anything else (blanks,
// signs, "NaN"), which the text's own reading decides as before.
template <class T>
bool plainNumber(const char* bytes, int length, T& out)
{
    if (length <= 0 || length > 40)
        return false;
    for (int i = 0; i < length; ++i) {
        const char c = bytes[i];
        if (!((c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e' || c == '+'))
            return false;
    }
    if (bytes[0] == '+')
        return false;
    T v{};
    const auto parsed = std::from_chars(bytes, bytes + length, v);
    if (parsed.ec != std::errc() || parsed.ptr != bytes + length)
        return false;
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(v))
            return false;
    out = v;
    return true;
}

// A number cell: read from its bytes when plain, else from its text; the fallback when neither reads.
template <typename T>
T cellNumber(const Result& r, int row, int col, T fallback)
{
    T quick = 0;
    if (r.get() && row < r.rows() && col < r.columns()
        && plainNumber(PQgetvalue(r.get(), row, col), PQgetlength(r.get(), row, col), quick))
        return quick;
    bool ok = false;
    T v;
    if constexpr (std::is_floating_point_v<T>)
        v = r.text(row, col).toDouble(&ok);
    else
        v = r.text(row, col).toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

qint64 Result::binaryInteger(int row, int col, qint64 fallback) const
{
    if (!m_res || row >= rows() || col >= columns())
        return fallback;
    const char* value = PQgetvalue(m_res, row, col);
    switch (PQgetlength(m_res, row, col)) {
    case 4:
        return qFromBigEndian<qint32>(value);
    case 8:
        return qFromBigEndian<qint64>(value);
    }
    return fallback;
}

int Result::toInt(int row, int col, int fallback) const
{
    return cellNumber(*this, row, col, fallback);
}

double Result::toDouble(int row, int col, double fallback) const
{
    return cellNumber(*this, row, col, fallback);
}

std::optional<double> Result::finiteDouble(int row, int col) const
{
    double quick = 0;
    if (m_res && row < rows() && col < columns()
        && plainNumber(PQgetvalue(m_res, row, col), PQgetlength(m_res, row, col), quick))
        return quick;
    bool ok = false;
    const double v = text(row, col).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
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
    if (m_waitBeyondBound)
        return QStringLiteral("ERROR:  canceling statement due to lock timeout\n");
    // A session the server ended is said in the module's words.
    return sessionEndedText(QString::fromUtf8(PQresultErrorMessage(m_res)));
}

QString Result::sqlState() const
{
    if (m_waitBeyondBound)
        return QStringLiteral("55P03");
    const char* state = m_res ? PQresultErrorField(m_res, PG_DIAG_SQLSTATE) : nullptr;
    return state ? QString::fromLatin1(state) : QString();
}

void Result::readAsWaitBeyondBound()
{
    // Only the cancel itself: a statement that failed otherwise meanwhile
    // keeps its own refusal.
    const char* state = m_res ? PQresultErrorField(m_res, PG_DIAG_SQLSTATE) : nullptr;
    if (state && std::strcmp(state, "57014") == 0)
        m_waitBeyondBound = true;
}

QString Result::refusal() const
{
    const QString message = error().trimmed();
    if (sqlState() == QLatin1String("40P01"))
        return QStringLiteral("Взаимная блокировка с изменениями другого пользователя (deadlock): повторите "
                              "действие.\n")
               + message;
    return message;
}

namespace {
std::atomic<long long> sentCount{0};
}

long long statementsSent()
{
    return sentCount.load();
}

namespace {
thread_local FailureWatch* innermostWatch = nullptr;

Result noted(Result result, PGconn* conn = nullptr)
{
    FailureWatch::note(result, conn);
    // A command's wait beyond the bound: its words kept for the command's door.
    if (result.sqlState() == QLatin1String("55P03") && lockwait::waitRefusalWanted())
        lockwait::noteWaitRefused(refusalWords(result, conn));
    return result;
}
} // namespace

FailureWatch::FailureWatch() : m_outer(innermostWatch)
{
    innermostWatch = this;
}

FailureWatch::~FailureWatch()
{
    innermostWatch = m_outer;
}

void FailureWatch::note(const Result& result, PGconn* conn)
{
    const ExecStatusType status = result.status();
    if (status != PGRES_FATAL_ERROR && status != PGRES_BAD_RESPONSE)
        return;
    QVector<FailureWatch*> first;
    for (FailureWatch* watch = innermostWatch; watch; watch = watch->m_outer) {
        if (watch->m_failed)
            continue;
        watch->m_failed = true;
        first << watch;
    }
    if (first.isEmpty())
        return;
    // The words may ask the connection more (who holds what the statement
    // waited for): a failure of those questions is not this one.
    const QString words = refusalWords(result, conn);
    for (FailureWatch* watch : qAsConst(first))
        watch->m_message = words;
}

namespace {

// A statement's result as it is read: cancelled by the watch of its waits, a
// wait beyond the bound.
Result watched(Result result, bool cancelled)
{
    if (cancelled)
        result.readAsWaitBeyondBound();
    return result;
}

// Watches the statement about to be sent on `conn` within `bound`; one sent
// without a bound ends what was watched there before (a statement whose last
// results were never taken). A pipeline's watch goes on.
void watchStatement(PGconn* conn, const lockwait::StatementBound& bound)
{
    if (bound)
        lockwait::watch(conn, bound.leftMs, bound.leastMs);
    else if (PQpipelineStatus(conn) == PQ_PIPELINE_OFF)
        lockwait::unwatch(conn);
}

// Runs one statement under the command's bound for waits (core/LockWaitBound.h),
// its waits together watched (core/LockWaitWatch.h).
template <class Send>
Result bounded(PGconn* conn, Send send)
{
    const lockwait::StatementBound bound = lockwait::beforeStatement(conn);
    watchStatement(conn, bound);
    QElapsedTimer clock;
    clock.start();
    Result result = send();
    lockwait::afterStatement(clock.elapsed());
    return bound ? watched(std::move(result), lockwait::unwatch(conn)) : std::move(result);
}

} // namespace

Result exec(PGconn* conn, const QString& statement)
{
    if (!conn)
        return noted(Result());
    ++sentCount;
    return noted(bounded(conn, [&] { return Result(PQexec(conn, statement.toUtf8().constData())); }), conn);
}

namespace {

// The parameters of a statement as libpq takes them: an empty QVariant is
// NULL, a QByteArray binary, anything else its text.
struct Parameters
{
    explicit Parameters(const QVector<QVariant>& params)
        : storage(size_t(params.size())), values(size_t(params.size()), nullptr), lengths(size_t(params.size()), 0),
          formats(size_t(params.size()), 0)
    {
        for (int i = 0; i < params.size(); ++i) {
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
    }
    int count() const { return int(values.size()); }

    std::vector<QByteArray> storage;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
};

// Takes every result of the statement last sent, the last one kept: the connection is free for the
// next statement only then. A result of the status `passing` (a row of a statement sent row by row,
// COPY still waiting for its end) goes to `pass` instead, which says whether to go on; none kept, the
// statement failed.
template <class Pass>
Result drained(PGconn* conn, ExecStatusType passing, Pass pass)
{
    Result end;
    while (PGresult* next = PQgetResult(conn)) {
        Result r(next);
        if (r.status() != passing)
            end = std::move(r);
        else if (!pass(r))
            break;
    }
    if (!end.get())
        end = Result(PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR));
    return end;
}

} // namespace

Result execParams(PGconn* conn, const QString& statement, const QVector<QVariant>& params,
                  bool binaryResult)
{
    if (!conn)
        return noted(Result());
    ++sentCount;
    const Parameters p(params);
    return noted(bounded(conn, [&] {
        return Result(PQexecParams(conn, statement.toUtf8().constData(), p.count(), nullptr, p.values.data(),
                                   p.lengths.data(), p.formats.data(), binaryResult ? 1 : 0));
    }), conn);
}

Result execEachRow(PGconn* conn, const QString& statement, const QVector<QVariant>& params, bool binaryResult,
                   const std::function<void(const Result&)>& row)
{
    if (!conn)
        return noted(Result());
    ++sentCount;
    const Parameters p(params);
    return noted(bounded(conn, [&] {
        if (!PQsendQueryParams(conn, statement.toUtf8().constData(), p.count(), nullptr, p.values.data(),
                               p.lengths.data(), p.formats.data(), binaryResult ? 1 : 0))
            return Result(PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR));
        PQsetSingleRowMode(conn);
        return drained(conn, PGRES_SINGLE_TUPLE, [&](const Result& r) {
            row(r);
            return true;
        });
    }), conn);
}

namespace {

// A statement sent without waiting for its answer, under the command's bound
// and watched until its last result is taken (nextResult); in a pipeline the
// pipeline's watch goes on.
void sendWatched(PGconn* conn)
{
    watchStatement(conn, lockwait::beforeStatement(conn));
}

} // namespace

bool send(PGconn* conn, const QString& statements)
{
    if (!conn)
        return false;
    ++sentCount;
    sendWatched(conn);
    return PQsendQuery(conn, statements.toUtf8().constData()) == 1;
}

bool sendParams(PGconn* conn, const QString& statement, const QVector<QVariant>& params)
{
    if (!conn)
        return false;
    ++sentCount;
    sendWatched(conn);
    const Parameters p(params);
    return PQsendQueryParams(conn, statement.toUtf8().constData(), p.count(), nullptr, p.values.data(),
                             p.lengths.data(), p.formats.data(), 0)
        == 1;
}

bool sendPrepared(PGconn* conn, const QByteArray& name, const QVector<QVariant>& params)
{
    if (!conn)
        return false;
    ++sentCount;
    sendWatched(conn);
    const Parameters p(params);
    return PQsendQueryPrepared(conn, name.constData(), p.count(), p.values.data(), p.lengths.data(), p.formats.data(),
                               0)
        == 1;
}

Result nextResult(PGconn* conn)
{
    if (!conn)
        return Result();
    QElapsedTimer clock;
    clock.start();
    Result r(PQgetResult(conn));
    lockwait::afterStatement(clock.elapsed());
    // Outside a pipeline no result is the end of what was sent; in one, the
    // end of a statement's results, the next one's time starting.
    const bool pipeline = PQpipelineStatus(conn) != PQ_PIPELINE_OFF;
    if (!r.get()) {
        if (pipeline)
            lockwait::restartWatch(conn);
        else
            lockwait::unwatch(conn);
        return r;
    }
    return watched(std::move(r), lockwait::takeCancelled(conn));
}

std::vector<Result> execAll(PGconn* conn, const QString& statements)
{
    std::vector<Result> results;
    if (!send(conn, statements)) {
        results.push_back(noted(Result(conn ? PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR) : nullptr), conn));
        return results;
    }
    for (Result r = nextResult(conn); r.get(); r = nextResult(conn))
        results.push_back(std::move(r));
    return results;
}

Result prepare(PGconn* conn, const QByteArray& name, const QString& statement)
{
    if (!conn)
        return noted(Result());
    ++sentCount;
    return noted(bounded(conn, [&] {
        return Result(PQprepare(conn, name.constData(), statement.toUtf8().constData(), 0, nullptr));
    }), conn);
}

bool enterPipeline(PGconn* conn)
{
    if (!conn)
        return false;
    // Set now for every statement of the pipeline: within it nothing else can be asked first.
    const lockwait::StatementBound bound = lockwait::beforeStatement(conn);
    if (PQenterPipelineMode(conn) != 1)
        return false;
    if (bound)
        lockwait::watch(conn, bound.leftMs, bound.leastMs);
    else
        lockwait::unwatch(conn);
    return true;
}

bool pipelineSync(PGconn* conn)
{
    return conn && PQpipelineSync(conn) == 1;
}

bool exitPipeline(PGconn* conn)
{
    if (!conn || PQexitPipelineMode(conn) != 1)
        return false;
    lockwait::unwatch(conn);
    return true;
}

namespace {

// Whether the query sent ahead is still the connection's: its results are
// not all taken (a statement run meanwhile takes them and leaves it idle).
bool stillOurs(PGconn* conn)
{
    return PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_ACTIVE;
}

} // namespace

QueryAhead::QueryAhead(PGconn* conn, const QString& statement, const QVector<QVariant>& params, bool binaryResult)
    : m_conn(conn), m_statement(statement), m_params(params), m_binary(binaryResult), m_given(true)
{
    // Sent only on a connection that is free: otherwise take() runs it as
    // execParams does, and fails as it would.
    if (!conn || PQstatus(conn) != CONNECTION_OK || PQisBusy(conn)
        || PQtransactionStatus(conn) == PQTRANS_ACTIVE)
        return;
    ++sentCount;
    QElapsedTimer clock;
    clock.start();
    sendWatched(conn);
    const Parameters p(params);
    m_sent = PQsendQueryParams(conn, statement.toUtf8().constData(), p.count(), nullptr, p.values.data(),
                               p.lengths.data(), p.formats.data(), binaryResult ? 1 : 0)
        == 1;
    m_sendMs = clock.elapsed();
    if (!m_sent) {
        --sentCount;
        lockwait::unwatch(conn);
    }
}

QueryAhead::~QueryAhead()
{
    drop();
}

QueryAhead::QueryAhead(QueryAhead&& other) noexcept
    : m_conn(other.m_conn), m_statement(std::move(other.m_statement)), m_params(std::move(other.m_params)),
      m_binary(other.m_binary), m_given(other.m_given), m_sent(other.m_sent), m_sendMs(other.m_sendMs)
{
    other.m_given = false;
    other.m_sent = false;
}

QueryAhead& QueryAhead::operator=(QueryAhead&& other) noexcept
{
    if (this != &other) {
        drop();
        m_conn = other.m_conn;
        m_statement = std::move(other.m_statement);
        m_params = std::move(other.m_params);
        m_binary = other.m_binary;
        m_given = other.m_given;
        m_sent = other.m_sent;
        m_sendMs = other.m_sendMs;
        other.m_given = false;
        other.m_sent = false;
    }
    return *this;
}

Result QueryAhead::take()
{
    if (!m_given)
        return Result();
    PGconn* const conn = m_conn;
    const bool sent = m_sent;
    m_given = false;
    m_sent = false;
    if (!sent || !stillOurs(conn)) {
        if (sent)
            lockwait::unwatch(conn);
        return execParams(conn, m_statement, m_params, m_binary);
    }
    QElapsedTimer clock;
    clock.start();
    // No result passes by: the last one is the statement's, as execParams keeps it.
    Result end = drained(conn, PGRES_SINGLE_TUPLE, [](const Result&) { return true; });
    lockwait::afterStatement(m_sendMs + clock.elapsed());
    return noted(watched(std::move(end), lockwait::unwatch(conn)), conn);
}

void QueryAhead::drop()
{
    if (m_sent && stillOurs(m_conn)) {
        while (PGresult* next = PQgetResult(m_conn))
            PQclear(next);
    }
    if (m_sent)
        lockwait::unwatch(m_conn);
    m_given = false;
    m_sent = false;
}

Result copyIn(PGconn* conn, const QString& statement, const QVector<QByteArray>& data)
{
    int next = 0;
    return copyIn(conn, statement, [&](QByteArray* part) {
        while (next < data.size() && data[next].isEmpty())
            ++next;
        *part = next < data.size() ? data[next++] : QByteArray();
        return true;
    });
}

bool sendCopyRows(PGconn* conn, const QByteArray& rows)
{
    constexpr int kSlice = 1 << 20;
    for (int at = 0; at < rows.size(); at += kSlice)
        if (!conn || PQputCopyData(conn, rows.constData() + at, std::min(kSlice, rows.size() - at)) != 1)
            return false;
    return true;
}

bool endCopy(PGconn* conn, const char* failure)
{
    return conn && PQputCopyEnd(conn, failure) == 1;
}

Result copyIn(PGconn* conn, const QString& statement, const std::function<bool(QByteArray* part)>& parts)
{
    if (!conn)
        return noted(Result());
    ++sentCount;
    // Watched from the start to the end of the rows: a row may wait too.
    const lockwait::StatementBound bound = lockwait::beforeStatement(conn);
    watchStatement(conn, bound);
    QElapsedTimer clock;
    clock.start();
    Result start(PQexec(conn, statement.toUtf8().constData()));
    lockwait::afterStatement(clock.elapsed());
    if (start.status() != PGRES_COPY_IN)
        return noted(bound ? watched(std::move(start), lockwait::unwatch(conn)) : std::move(start));
    bool sent = true;
    QByteArray part;
    while (sent && (sent = parts(&part)) && !part.isEmpty())
        sent = sendCopyRows(conn, part);
    endCopy(conn, sent ? nullptr : "the rows could not all be sent");
    Result end = drained(conn, PGRES_COPY_IN,
                         [&](const Result&) { return endCopy(conn, "the rows could not all be sent"); });
    return noted(bound ? watched(std::move(end), lockwait::unwatch(conn)) : std::move(end));
}

QString fillPlaceholders(const QString& statement, const QStringList& values)
{
    QString text;
    for (int i = 0; i < statement.size(); ++i) {
        if (statement[i] == QLatin1Char('%') && i + 1 < statement.size() && statement[i + 1].isDigit()) {
            int j = i + 1;
            while (j < statement.size() && statement[j].isDigit())
                ++j;
            const int n = statement.mid(i + 1, j - i - 1).toInt();
            text += values.value(n - 1);
            i = j - 1;
            continue;
        }
        text += statement[i];
    }
    return text;
}

} // namespace sql
