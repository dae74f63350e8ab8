/*
 * Feeds damaged copies of the fuzz seeds to the exchange checks, and tests the statement check
 * itself on hand-written SQL. Each input's first byte chooses the file name and the rest is the
 * file's content, so a mutation can change either. A check reports a failure as text, and an empty
 * string means it passed.
 */
#include "../../fuzz/ExchangeFileChecks.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

// Applies one to four edits in turn, each to the result of the one before. An edit can empty the
// bytes, and a later insertion can fill them again, so positions fall back to 0 when there is
// nothing to index.
QByteArray mutated(QByteArray bytes, std::mt19937& random)
{
    const int edits = 1 + int(random() % 4);
    for (int i = 0; i < edits; ++i) {
        const int at = bytes.isEmpty() ? 0 : int(random() % uint(bytes.size()));
        switch (random() % 6) {
        case 0:
            if (!bytes.isEmpty())
                bytes[at] = char(bytes[at] ^ (1 << (random() % 8)));
            break;
        case 1:
            bytes.insert(at, char(random() % 256));
            break;
        case 2:
            bytes.remove(at, 1 + int(random() % 8));
            break;
        case 3:
            bytes.truncate(at);
            break;
        case 4: {
            static const char* const pieces[] = {"\"", "'", "\\", ";", "--", "{", "}", "[", "]", ",", ":", "1e400", "-0",
                                                 "\"element_id\":", "\"photos\":", "null", "true", "\"ts\":[{"};
            bytes.insert(at, pieces[random() % (sizeof pieces / sizeof *pieces)]);
            break;
        }
        default:
            // Copies up to 16 bytes from a random start. The + 1 keeps the divisor above zero for
            // empty bytes; a start at the very end copies nothing.
            bytes.insert(at, bytes.mid(int(random() % uint(bytes.size() + 1)), 16));
            break;
        }
    }
    return bytes;
}

} // namespace

// The same checks as the fuzz target, over a fixed-seed run of mutations of its seeds.
TEST(ExchangeFileMutations, ReaderAndPlannerKeepTheirChecks)
{
    const QDir seeds(QStringLiteral(VELKA_SOURCE_DIR "/fuzz/seeds-exchange-file"));
    const QStringList names = seeds.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 10);
    QTemporaryDir dir;
    // Raw mt19937 output is fixed by the C++ standard, and the names are sorted, so a failure
    // reported as name and number comes back on the next run.
    std::mt19937 random(1);
    int runs = 0;
    for (const QString& name : names) {
        QFile f(seeds.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray seed = f.readAll();
        for (int i = 0; i < 150; ++i) {
            const QByteArray input = i == 0 ? seed : mutated(seed, random);
            if (input.isEmpty())
                continue;
            // An odd first byte selects the .gz name: '1' (0x31) gives in.json.gz, '0' (0x30)
            // gives in.json.
            const QString path = dir.filePath((input[0] & 1) ? QStringLiteral("in.json.gz") : QStringLiteral("in.json"));
            const QString failure = exchangechecks::checkExchangeInput(input.mid(1), path, 1024 * 1024);
            ASSERT_TRUE(failure.isEmpty()) << name.toStdString() << " #" << i << ": " << failure.toStdString();
            ++runs;
        }
    }
    // Ten seeds make 1500 inputs, so fewer than 100 may be skipped as empty.
    EXPECT_GT(runs, 1400);
}

TEST(ExchangeFileMutations, TheChecksCatchSplicedNames)
{
    EXPECT_FALSE(exchangechecks::checkStatement(QStringLiteral("INSERT INTO \"public\".\"dm_inspection\" (note) VALUES ('x')"), 3).isEmpty());
    EXPECT_FALSE(exchangechecks::checkStatement(QStringLiteral("INSERT INTO \"public\".\"x\" (\"a\") VALUES (x)"), 3).isEmpty());
    EXPECT_FALSE(exchangechecks::checkStatement(QStringLiteral("UPDATE \"public\".\"x\" SET \"a\" = 'b"), -1).isEmpty());
    // The value is a backslash and a quote: the backslash is doubled for the E string and the
    // quote is doubled too, so the literal ends only at the last quote.
    EXPECT_TRUE(exchangechecks::checkStatement(QStringLiteral("INSERT INTO \"public\".\"x\" (\"a\") VALUES ( E'\\\\''') RETURNING inspect_id;"), 3).isEmpty());
}
