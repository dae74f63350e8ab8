/*
 * Reads and rewrites a libpq password file line by line. Lookups split each line into unescaped
 * fields and return the password of the first match. Storing keeps the raw text of the lines that
 * are not the given entry, malformed ones included, and puts the new entry last. Nothing is
 * cached: each call reads the file again.
 */
#include "core/PgPassFile.h"

#include "core/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace pgpass {

namespace {

// Backslash and colon are escaped with a backslash.
QString escapeField(const QString& value)
{
    QString out;
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(':'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// The five fields of a line, unescaped; fewer when the line is malformed.
QStringList splitLine(const QString& line)
{
    QStringList fields;
    QString current;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // A backslash takes the next character literally, so a\:b stays one field; one that ends
        // the line is kept as text.
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            current += line[++i];
        } else if (c == QLatin1Char(':') && fields.size() < 4) {
            // After four fields a colon is plain text: h:5432:db:u:a:b gives the password a:b.
            fields << current;
            current.clear();
        } else {
            current += c;
        }
    }
    fields << current;
    return fields;
}

bool sameEntry(const QStringList& fields, const QStringList& key)
{
    // A * in the file is compared as text, so it matches only a key that holds * itself.
    return fields.size() == 5 && fields.mid(0, 4) == key;
}

QStringList readLines()
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The final newline leaves an empty last piece; if it were kept, the next entry stored would
    // follow a blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QString filePath()
{
    const QString env = qEnvironmentVariable("PGPASSFILE");
    if (!env.isEmpty())
        return env;
    return QDir::homePath() + QStringLiteral("/.pgpass");
}

bool store(const QString& host, const QString& port, const QString& database, const QString& user,
           const QString& password)
{
    const QStringList key{host, port, database, user};
    QStringList lines;
    for (const QString& line : readLines())
        if (!sameEntry(splitLine(line), key))
            lines << line;
    if (!password.isEmpty()) {
        QStringList fields;
        for (const QString& f : key + QStringList{password})
            fields << escapeField(f);
        lines << fields.join(QLatin1Char(':'));
    }
    // With no lines left the file becomes empty instead of holding a lone newline.
    const QByteArray bytes = lines.isEmpty() ? QByteArray() : (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    return wholefile::write(filePath(), [&bytes](QFileDevice& out, QString*) {
        // libpq ignores a password file that others can read.
        return out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            && wholefile::writeAll(out, bytes);
    });
}

QString lookup(const QString& host, const QString& port, const QString& database, const QString& user)
{
    const QStringList key{host, port, database, user};
    for (const QString& line : readLines()) {
        const QStringList fields = splitLine(line);
        if (sameEntry(fields, key))
            return fields[4];
    }
    return QString();
}

QString lookupOnServer(const QString& host, const QString& port, const QString& user)
{
    for (const QString& line : readLines()) {
        const QStringList fields = splitLine(line);
        if (fields.size() == 5 && fields[0] == host && fields[1] == port && fields[3] == user)
            return fields[4];
    }
    return QString();
}

} // namespace pgpass
