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
