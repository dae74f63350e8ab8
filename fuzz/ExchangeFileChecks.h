/*
 * Puts input bytes through the whole path from file to SQL text: they are written to disk, read
 * back under a size limit, parsed as JSON, and each object found in a top-level array becomes a
 * plan whose statements are checked as text. A statement check first cuts out the quoted parts and
 * counts them, then holds what is left against a short list of words and tokens. Input that slips
 * out of its quotes thus shows up as a wrong identifier count, an open quote or an unexpected
 * word. The first failure ends the run and its text goes up to the caller.
 */
#pragma once

// The checks of the inspection exchange reader and import planner, shared by
// the fuzz target and the fixed-seed mutation run of the ordinary tests.
// checkExchangeInput returns an empty text when every check held, else what
// failed.

#include "exchange/ExchangeFile.h"
#include "exchange/InspectionImportPlan.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QString>

namespace exchangechecks {

// Removes the quoted identifiers and literals of a statement; counts them.
// Returns false when a quote is left open.
inline bool stripQuoted(const QString& statement, QString* outside, int* identifiers, int* literals)
{
    // The results are reset here, so a caller may pass used variables. After a false return they
    // hold only what came before the open quote.
    outside->clear();
    *identifiers = 0;
    *literals = 0;
    int i = 0;
    const int n = statement.size();
    while (i < n) {
        const QChar c = statement[i];
        // An E directly before a quote starts a literal with backslash escapes, and the E is cut
        // out with it. It must be seen before the plain case, or the E would land in the outside
        // text as a word.
        const bool escapeLiteral = c == QLatin1Char('E') && i + 1 < n && statement[i + 1] == QLatin1Char('\'');
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || escapeLiteral) {
            const QChar quote = escapeLiteral ? QLatin1Char('\'') : c;
            i += escapeLiteral ? 2 : 1;
            bool closed = false;
            while (i < n) {
                // A backslash hides the character after it, so E'x\'y' is one literal. In plain
                // quotes a backslash is an ordinary character, and 'a\' is already closed.
                if (escapeLiteral && statement[i] == QLatin1Char('\\')) {
                    i += 2;
                    continue;
                }
                if (statement[i] == quote) {
                    // A doubled quote is one quote character inside the text and does not end it:
                    // "a""b" counts as a single identifier.
                    if (i + 1 < n && statement[i + 1] == quote) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                ++i;
            }
            if (!closed)
                return false;
            ++(quote == QLatin1Char('"') ? *identifiers : *literals);
            // The space keeps the neighbours apart: INTO"a"VALUES leaves INTO VALUES, not one
            // unknown word.
            outside->append(QLatin1Char(' '));
            continue;
        }
        outside->append(c);
        ++i;
    }
    return true;
}

// What may stand outside quotes: the statement's own words, numbers and punctuation.
inline QString checkOutside(const QString& outside)
{
    static const QSet<QString> words = {"INSERT", "INTO", "VALUES", "RETURNING", "inspect_id", "UPDATE", "SET", "WHERE",
                                        "NULL", "SELECT", "FROM", "element_id", "AND", "cycle_id", "ORDER", "BY", "LIMIT",
                                        "bytea", "integer", "photos", "public", "ts_elements", "h", "depth", "depth_proj"};
    // The number branch takes in exponent and sign, so 1.5e+10 is a single token and its e is not
    // looked up as a word.
    static const QRegularExpression token(QStringLiteral("[A-Za-z_]+|[0-9][0-9.eE+-]*|\\$[12]|::|[-(),.=; ]"));
    int at = 0;
    while (at < outside.size()) {
        // The match is anchored at the current position; a free search would jump over a forbidden
        // character to the next good token. Every token has at least one character, so the loop
        // moves on.
        const QRegularExpressionMatch m = token.match(outside, at, QRegularExpression::NormalMatch,
                                                      QRegularExpression::AnchoredMatchOption);
        if (!m.hasMatch())
            return QStringLiteral("unexpected text outside quotes: ") + outside.mid(at, 40);
        const QString t = m.captured();
        if (t[0].isLetter() && !words.contains(t))
            return QStringLiteral("unexpected word outside quotes: ") + t;
        at += t.size();
    }
    return QString();
}

// A negative expectedIdentifiers accepts any number of quoted identifiers; zero demands that there
// are none.
inline QString checkStatement(const QString& statement, int expectedIdentifiers)
{
    if (statement.contains(QChar(0)))
        return QStringLiteral("a NUL character in a statement");
    QString outside;
    int identifiers = 0, literals = 0;
    if (!stripQuoted(statement, &outside, &identifiers, &literals))
        return QStringLiteral("an open quote in: ") + statement.left(80);
    if (expectedIdentifiers >= 0 && identifiers != expectedIdentifiers)
        return QStringLiteral("%1 identifiers instead of %2 in: %3").arg(identifiers).arg(expectedIdentifiers).arg(statement.left(80));
    const QString bad = checkOutside(outside);
    return bad.isEmpty() ? QString() : bad + QStringLiteral(" in: ") + statement.left(80);
}

// Plans every record of a parsed document and checks its statements.
inline QString checkDocument(const QJsonObject& root)
{
    for (auto group = root.constBegin(); group != root.constEnd(); ++group) {
        if (!group.value().isArray())
            continue;
        for (const QJsonValue& value : group.value().toArray()) {
            if (!value.isObject())
                continue;
            const InspectionRecordPlan plan = planInspectionRecord(group.key(), value.toObject(), 3);
            // A refused record must leave a plan with no columns and no photo action, so that
            // nothing of it could be written.
            if (!plan.valid) {
                if (!plan.columns.isEmpty() || plan.photo != InspectionRecordPlan::NoPhoto)
                    return QStringLiteral("a refused record planned something");
                continue;
            }
            if (plan.columns.size() != plan.values.size())
                return QStringLiteral("columns and values differ in number");
            // Each planned column adds one quoted identifier to the two that are always there: 3
            // columns must give 5. A name that broke its quoting would change the count.
            QString bad = checkStatement(insertSheetStatement(nullptr, plan), plan.columns.size() + 2);
            if (bad.isEmpty())
                bad = checkStatement(findSheetStatement(nullptr, plan, 3), 2);
            // An empty update is accepted, and the number of identifiers in a filled one is not
            // fixed, hence -1.
            const QString update = updateSheetStatement(nullptr, plan, 7);
            if (bad.isEmpty() && !update.isEmpty())
                bad = checkStatement(update, -1);
            // No quoted identifier is expected here, so every name in this statement has to be one
            // of the bare words checkOutside knows.
            if (bad.isEmpty())
                bad = checkStatement(wellUpdateStatement(plan), 0);
            if (bad.isEmpty())
                bad = checkStatement(photoStatement(nullptr, plan), 2);
            if (!bad.isEmpty())
                return bad;
        }
    }
    return QString();
}

// Writes the bytes to path, reads them back through the reader with the
// given limit and plans what parses.
inline QString checkExchangeInput(const QByteArray& bytes, const QString& path, qint64 limit)
{
    {
        // The inner block closes the file, which flushes its buffer, before the reader opens the
        // same path.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("cannot write the input file");
        f.write(bytes);
    }
    const ExchangeRead read = readExchangeFile(path, limit);
    // Removed before the checks, so that none of the returns below leaves the file behind; the
    // data is already in memory.
    QFile::remove(path);
    // Checked before the status, so the limit binds failed reads too. Exactly limit bytes are
    // still allowed.
    if (read.data.size() > limit)
        return QStringLiteral("the reader held more than its limit");
    if (read.status != ExchangeRead::Ok) {
        if (!read.data.isEmpty())
            return QStringLiteral("a failed read kept data");
        return QString();
    }
    const QJsonDocument document = QJsonDocument::fromJson(read.data);
    // Text that is not JSON, or whose top level is an array, passes: there are no records to plan.
    if (!document.isObject())
        return QString();
    return checkDocument(document.object());
}

} // namespace exchangechecks
