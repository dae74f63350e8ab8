#include "ExchangeDbFixture.h"

#include "elements/ElementKinds.h"
#include "exchange/ElementImportRun.h"
#include "core/LockWaitBound.h"
#include "core/Sql.h"
#include "support/ServerRefusalClasses.h"

namespace {

ImportRow newRow(const QString& name, double x)
{
    ImportRow r;
    r.name = name;
    r.x = r.y = r.z = x;
    r.valid = true;
    r.positionId = 1;
    return r;
}

} // namespace

// The element import of every kind with an element table, the server
// refusing the second of three new elements by each class of refusal: that
// element is named with the reason in words and the two others written; a
// failure of the server itself writes nothing and says so in one line.
TEST_F(ExchangeDbTest, AnElementImportOfEveryKindRefusedMidwaySaysWhyAndWritesWhatItSays)
{
    db().exec("insert into tsg_catalog (catalog_id, name, note) overriding system value values (1, 'Тип 1', '')");
    QStringList tables;
    for (int kind = 0; kind < ElementKindCount; ++kind) {
        const QString table = kindElementTable(kind);
        if (table.isEmpty() || tables.contains(table))
            continue;
        tables << table;
        const bool tsg = table == QLatin1String("tsg_elements");
        for (const ServerRefusalClass& r : kServerRefusalClasses) {
            SCOPED_TRACE((table + QLatin1Char(' ') + QLatin1String(r.state)).toStdString());
            db().exec(QStringLiteral("delete from %2 where element_name like 'N%';"
                                     "create or replace function refuse_element() returns trigger language plpgsql as "
                                     "$$begin if new.element_name = 'N2' then raise exception using errcode = '%1', "
                                     "message = 'строка запрещена'; end if; return new; end$$;"
                                     "drop trigger if exists refuse_element on %2;"
                                     "create trigger refuse_element before insert or update on %2 for each row "
                                     "execute function refuse_element()")
                          .arg(QLatin1String(r.state), table));
            ElementImportRun run(conn(), {kindCode(kind), table, tsg, tsg ? 1 : 0, 1},
                                 [](MatchState, const QString&) { return ElementImportRun::YesToAll; });
            QVector<ImportRow> rows = {newRow("N1", 1), newRow("N2", 2), newRow("N3", 3)};
            HostTranscript out;
            const bool done = run.run(rows);
            const QString text = out.text();
            for (const char* raw : kServerRawTexts)
                EXPECT_FALSE(text.contains(QLatin1String(raw))) << raw << "\n" << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(r.words))) << text.toStdString();
            const QStringList written =
                db().rows(QStringLiteral("select element_name from %1 where element_name like 'N%' order by 1").arg(table));
            if (endsAnImport(r)) {
                EXPECT_FALSE(done);
                EXPECT_TRUE(written.isEmpty()) << written.join(',').toStdString();
                EXPECT_TRUE(text.contains(QStringLiteral("Не записана ни одна из 3 строк: база данных не изменилась")))
                    << text.toStdString();
            } else {
                EXPECT_TRUE(done);
                EXPECT_EQ(written, (QStringList{"N1", "N3"}));
                EXPECT_TRUE(text.contains(QStringLiteral("\n Элемент N2 не записан в базу данных: "))) << text.toStdString();
                EXPECT_TRUE(text.endsWith(QStringLiteral("записано элементов - 2 из 3; не записано - 1\n")))
                    << text.toStdString();
            }
        }
        db().exec(QStringLiteral("drop trigger refuse_element on %1").arg(table));
    }
    EXPECT_GE(tables.size(), 7);
}

// A colleague keeps what the element import writes without importing: the
// kind's table against writers (SHARE), or the row of an element the import
// updates (FOR UPDATE). The import waits once within the command's bound,
// then ends naming him and writes nothing (not one wait per row).
TEST_F(ExchangeDbTest, AnElementImportMeetingWhatAColleagueKeepsEndsWithinTheBoundNamingHim)
{
    const QString role = TestDatabase::server().user;
    const ElementImportRun::Settings dm{kindCode(0), QStringLiteral("dm_elements"), false, 0, 1};
    const auto answer = [](MatchState, const QString&) { return ElementImportRun::YesToAll; };
    {
        // Three elements stored first: the second import updates them.
        ElementImportRun first(conn(), dm, answer);
        QVector<ImportRow> rows = {newRow("K1", 1), newRow("K2", 2), newRow("K3", 3)};
        ASSERT_TRUE(first.run(rows));
    }
    const QStringList before = db().rows("select element_name, x from dm_elements order by 1");
    struct Kept
    {
        const char* what;
        const char* statement;
        bool news;  // the import's rows are new ones (else updates of K1..K3)
    };
    const Kept kept[] = {
        {"the table against writers", "lock table dm_elements in share mode", true},
        {"an element's row", "select 1 from dm_elements where element_name = 'K2' for update", false},
    };
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.what);
        QVector<ImportRow> rows;
        for (int i = 1; i <= 20; ++i)
            rows << newRow(k.news ? QStringLiteral("M%1").arg(i) : QStringLiteral("K%1").arg(1 + (i - 1) % 3), 10 + i);
        if (!k.news)
            rows.resize(3);
        db().exec(QStringLiteral("begin; ") + QLatin1String(k.statement));
        ASSERT_TRUE(sql::exec(conn(), QStringLiteral("SET lock_timeout = 200")).commandOk());
        HostTranscript out;
        bool done = true;
        {
            const LockWaitBound command;
            ElementImportRun run(conn(), dm, answer);
            done = run.run(rows);
        }
        db().exec("rollback");
        sql::exec(conn(), QStringLiteral("RESET lock_timeout"));
        const QString text = out.text();
        for (const char* raw : kServerRawTexts)
            EXPECT_FALSE(text.contains(QLatin1String(raw))) << raw << "\n" << text.toStdString();
        EXPECT_FALSE(done);
        EXPECT_TRUE(text.contains(QStringLiteral("пользователь %1").arg(role))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("база данных не изменилась"))) << text.toStdString();
        // Said once, for the whole import, not row by row.
        EXPECT_EQ(text.count(QStringLiteral("дольше допустимого ожидания")), 1) << text.toStdString();
        EXPECT_EQ(db().rows("select element_name, x from dm_elements order by 1"), before);
    }
}
