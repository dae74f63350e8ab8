// The EGE catalogue's import while a colleague keeps some of its target rows
// in his session without importing: bounded, named.

#include "GeologyFixture.h"

#include "core/LockWaitBound.h"
#include "core/Sql.h"
#include "kinds/geology/EGECatalogCsv.h"
#include "support/ServerRefusalClasses.h"

namespace {

class EgeCatalogUnderKeptRows : public GeologyFixture
{
};

} // namespace

// The colleague keeps the entry of the middle line (FOR UPDATE, an edit not
// yet stored) or the whole catalogue against writers (SHARE). The import,
// run as a command runs it with a short bound, waits within the bound: the
// line it could not write is named with the colleague, what it counts as
// written is what the catalogue holds, and the entry he keeps is as it was.
TEST_F(EgeCatalogUnderKeptRows, ALineAColleagueKeepsIsWaitedForWithinTheBoundAndHeIsNamed)
{
    const QString role = TestDatabase::server().user;
    struct Kept
    {
        const char* what;
        const char* statement;
    };
    const Kept kept[] = {
        {"the middle line's entry", "select 1 from geology_ege_catalog where code = 'ИГЭ-B' for update"},
        {"the catalogue against writers", "lock table geology_ege_catalog in share mode"},
    };
    const QByteArray bytes = QStringLiteral("code;name\nИГЭ-A;Глина 2\nИГЭ-B;Песок 2\nИГЭ-C;Суглинок 2\n").toUtf8();
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.what);
        db().exec("delete from geology_ege_catalog");
        const EgeCsvImport first = importEgeCatalogCsv(
            conn(), QStringLiteral("code;name\nИГЭ-A;Глина\nИГЭ-B;Песок\nИГЭ-C;Суглинок\n").toUtf8(), m_project);
        ASSERT_EQ(first.inserted, 3);
        const QStringList before = db().rows("select code, name from geology_ege_catalog order by 1");

        PGconn* colleague = sql::connect(TestDatabase::server().host, TestDatabase::server().port, db().name(),
                                         role, TestDatabase::server().password);
        ASSERT_EQ(PQstatus(colleague), CONNECTION_OK);
        ASSERT_TRUE(sql::exec(colleague, QStringLiteral("begin; ") + QString::fromUtf8(k.statement)).ok());
        ASSERT_TRUE(sql::exec(conn(), QStringLiteral("SET lock_timeout = 200")).commandOk());
        EgeCsvImport read;
        {
            const LockWaitBound command;
            read = importEgeCatalogCsv(conn(), bytes, m_project);
        }
        const QStringList held = db().rows("select code, name from geology_ege_catalog order by 1");
        sql::exec(colleague, "rollback");
        PQfinish(colleague);
        sql::exec(conn(), QStringLiteral("RESET lock_timeout"));

        const QString said = read.faults.join(QLatin1Char('\n')) + QLatin1Char('\n') + read.stopped;
        for (const char* raw : kServerRawTexts)
            EXPECT_FALSE(said.contains(QLatin1String(raw))) << raw << "\n" << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("пользователь %1").arg(role))) << said.toStdString();
        // The entry he keeps is as it was; the count is what the catalogue holds.
        EXPECT_TRUE(held.contains(QStringLiteral("ИГЭ-B|Песок"))) << held.join('\n').toStdString();
        int changed = 0;
        for (const QString& row : held)
            changed += before.contains(row) ? 0 : 1;
        EXPECT_EQ(read.updated + read.inserted, changed) << said.toStdString();
        EXPECT_GE(read.failed, 1);
    }
}
