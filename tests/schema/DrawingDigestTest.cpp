#include "core/Sql.h"
#include "support/TestDatabase.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

// The digest kept beside a stored drawing matches it whoever writes it: a
// writer that names it has it checked, one that does not (an older host,
// psql) gets it computed, and a wrong one is refused with the row left as it
// was.
TEST(DrawingDigest, MatchesTheDrawingWhoeverWritesIt)
{
    VELKA_REQUIRE_DB();
    const QString one = sha256("\x01"), two = sha256(QByteArray("\x01\x02", 2));
    const struct {
        const char* what;
        QString statement;
        bool refused;
        QString stored;  // content's hex | digest, after the statement
    } cases[] = {
        {"insert naming nothing", "INSERT INTO positions_files (position_id, content) VALUES (2, '\\x0102')", false,
         "0102|" + two},
        {"insert naming it", "INSERT INTO positions_files (position_id, content, content_digest) VALUES (2, '\\x0102', '"
                                 + two + "')",
         false, "0102|" + two},
        {"insert naming another", "INSERT INTO positions_files (position_id, content, content_digest) VALUES (2, "
                                  "'\\x0102', '" + one + "')",
         true, "|"},
        {"insert of no drawing", "INSERT INTO positions_files (position_id) VALUES (2)", false, "|"},
        {"update naming nothing", "UPDATE positions_files SET content = '\\x0102' WHERE position_id = 1", false,
         "0102|" + two},
        {"update naming it", "UPDATE positions_files SET content = '\\x0102', content_digest = '" + two +
                                 "' WHERE position_id = 1",
         false, "0102|" + two},
        {"update naming the old one", "UPDATE positions_files SET content = '\\x0102', content_digest = '" + one +
                                          "' WHERE position_id = 1",
         false, "0102|" + two},
        {"update naming another", "UPDATE positions_files SET content = '\\x0102', content_digest = '" +
                                      sha256("\x03") + "' WHERE position_id = 1",
         true, "01|" + one},
        {"update of the digest alone", "UPDATE positions_files SET content_digest = '" + two + "' WHERE position_id = 1",
         true, "01|" + one},
        {"update to no drawing", "UPDATE positions_files SET content = NULL WHERE position_id = 1", false, "|"},
    };
    for (const auto& c : cases) {
        TestDatabase db;
        db.exec("INSERT INTO positions (position) VALUES ('П1'), ('П2');"
                "INSERT INTO positions_files (position_id, content) VALUES (1, '\\x01')");
        const sql::Result r = sql::exec(db.conn(), c.statement);
        EXPECT_EQ(!r.commandOk(), c.refused) << c.what << ": " << r.error().toStdString();
        const int position = c.statement.startsWith(QLatin1String("INSERT")) ? 2 : 1;
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT coalesce(encode(content, 'hex'), '') || '|' || "
                                           "coalesce(content_digest, '') FROM positions_files WHERE position_id = %1 "
                                           "UNION ALL SELECT '|' LIMIT 1")
                                .arg(position)),
                  c.stored)
            << c.what;
    }
}

// The drawing already stored, sent again through positions_files_store, is not written at all,
// and written again by an UPDATE it is neither logged nor kept as replaced; a drawing of the same
// size but other bytes is written, logged and, written by a session that does not hold it, keeps
// the one it replaces. A drawing sent under the stored drawing's digest is no stored drawing: it
// is written with its own.
TEST(DrawingDigest, TellsAnUnchangedDrawing)
{
    VELKA_REQUIRE_DB();
    const QString stored = sha256("\x01\x02"), other = sha256(QByteArray("\x01\x03", 2));
    const struct {
        const char* what;
        QString statement;
        bool rewritten;   // the row written anew
        bool changed;     // logged, and the replaced drawing kept
        QString after;    // content's hex | digest
    } cases[] = {
        {"the stored drawing through the store",
         "INSERT INTO positions_files_store VALUES (1, '\\x0102', '" + stored + "', '" + stored + "')", false,
         false, "0102|" + stored},
        {"the stored drawing over any through the store",
         "INSERT INTO positions_files_store VALUES (1, '\\x0102', '" + stored + "', '')", false, false,
         "0102|" + stored},
        {"the stored drawing in an update", "UPDATE positions_files SET content = '\\x0102' WHERE position_id = 1",
         true, false, "0102|" + stored},
        {"another of its size through the store",
         "INSERT INTO positions_files_store VALUES (1, '\\x0103', '" + other + "', '" + stored + "')", true,
         true, "0103|" + other},
        {"another of its size in an update", "UPDATE positions_files SET content = '\\x0103' WHERE position_id = 1",
         true, true, "0103|" + other},
        {"another under the stored one's digest through the store",
         "INSERT INTO positions_files_store VALUES (1, '\\x0103', '" + stored + "', '')", true, true,
         "0103|" + other},
    };
    for (const auto& c : cases) {
        TestDatabase db;
        db.exec("INSERT INTO positions (position) VALUES ('П1');"
                "INSERT INTO positions_files (position_id, content) VALUES (1, '\\x0102')");
        const auto state = [&] {
            return db.scalar(QStringLiteral("SELECT (SELECT xmin::text FROM positions_files) || '|' || "
                                            "(SELECT count(*) FROM audit_log WHERE table_name = 'positions_files') "
                                            "|| '|' || (SELECT count(*) FROM positions_files_replaced)"));
        };
        const QString before = state();
        const sql::Result r = sql::exec(db.conn(), c.statement);
        ASSERT_TRUE(r.commandOk()) << c.what << ": " << r.error().toStdString();
        EXPECT_STREQ(PQcmdTuples(r.get()), "1") << c.what << ": counted as stored";
        const QStringList was = before.split('|'), is = state().split('|');
        EXPECT_EQ(is[0] != was[0], c.rewritten) << c.what << ": the row";
        EXPECT_EQ(is[1].toInt() - was[1].toInt(), c.changed ? 1 : 0) << c.what << ": the log";
        EXPECT_EQ(is[2].toInt() - was[2].toInt(), c.changed ? 1 : 0) << c.what << ": the kept copies";
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT encode(content, 'hex') || '|' || content_digest FROM positions_files")),
                  c.after)
            << c.what;
    }
}
