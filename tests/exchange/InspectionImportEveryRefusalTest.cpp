#include "ExchangeDbFixture.h"

#include "core/LockWaitBound.h"
#include "core/Sql.h"
#include "exchange/InspectionImport.h"
#include "palettes/ManagerKinds.h"
#include "support/ServerRefusalClasses.h"

#include <QJsonDocument>
#include <QJsonObject>

// The inspection exchange's import of every kind the managers cover, the
// server refusing the middle of three records by each class of refusal: the
// record is named with the reason in words, the others written; a failure of
// the server itself, or a wait beyond the command's bound, stops the import,
// which then writes nothing and says so once. The last line's count is what the database holds.
TEST_F(ExchangeDbTest, AnInspectionRecordOfEveryKindRefusedMidwaySaysWhyAndCountsTrue)
{
    db().exec("insert into tsg_catalog (catalog_id, name, note) overriding system value values (1, 'Тип 1', '')");
    int base = 500;
    for (const ManagerKind& kind : managerKinds()) {
        base += 10;
        db().exec(QStringLiteral("insert into %1 (element_id, type_id, element_name, state_id, position_id) "
                                 "overriding system value select %2 + n, '%3', 'И-' || n, 'exist', 1 "
                                 "from generate_series(1, 3) n")
                      .arg(kind.elementTable)
                      .arg(base)
                      .arg(kind.prefix));
        const QJsonObject root =
            QJsonDocument::fromJson(QStringLiteral(R"({"%1": [{"element_id": %2, "note": "a"}, {"element_id": %3, "note": "b"},)"
                                                   R"( {"element_id": %4, "note": "c"}]})")
                                        .arg(kind.prefix)
                                        .arg(base + 1)
                                        .arg(base + 2)
                                        .arg(base + 3)
                                        .toUtf8())
                .object();
        for (const ServerRefusalClass& r : kServerRefusalClasses) {
            SCOPED_TRACE((kind.inspectionTable + QLatin1Char(' ') + QLatin1String(r.state)).toStdString());
            db().exec(QStringLiteral("delete from %2;"
                                     "create or replace function refuse_sheet() returns trigger language plpgsql as "
                                     "$$begin if new.element_id = %3 then raise exception using errcode = '%1', "
                                     "message = 'строка запрещена'; end if; return new; end$$;"
                                     "drop trigger if exists refuse_sheet on %2;"
                                     "create trigger refuse_sheet before insert or update on %2 for each row "
                                     "execute function refuse_sheet()")
                          .arg(QLatin1String(r.state), kind.inspectionTable)
                          .arg(base + 2));
            HostTranscript out;
            const InspectionImportResult result = importInspectionDocument(conn(), root, 2);
            const QString text = out.text();
            for (const char* raw : kServerRawTexts)
                EXPECT_FALSE(text.contains(QLatin1String(raw))) << raw << "\n" << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(r.words))) << text.toStdString();
            const int held = db().scalar(QStringLiteral("select count(*) from %1").arg(kind.inspectionTable)).toInt();
            if (endsAnImport(r)) {
                EXPECT_EQ(held, 0);
                EXPECT_FALSE(result.committed);
                EXPECT_TRUE(text.contains(QStringLiteral("Не записана ни одна из 3 строк: база данных не изменилась")))
                    << text.toStdString();
            } else {
                EXPECT_EQ(held, 2);
                EXPECT_EQ(result.written, 2);
                EXPECT_EQ(result.failed, 1);
                EXPECT_TRUE(text.contains(QStringLiteral(" Ошибка в группе %1, запись 2 ").arg(kind.prefix))) << text.toStdString();
                EXPECT_TRUE(text.endsWith(QStringLiteral("Записано записей: 2, не записано: 1 (причины выше)\n")))
                    << text.toStdString();
            }
        }
        db().exec(QStringLiteral("drop trigger refuse_sheet on %1").arg(kind.inspectionTable));
    }
}

// Another user keeps what the inspection import reads or writes beyond the
// command's bound (a sheet's row, the sheets' table against writers or
// whole, the elements' table whole): the import waits once, stops, writes
// nothing (its transaction undone), names who keeps it and ends within its
// bound and a few seconds more, not a share of it for every record.
TEST_F(ExchangeDbTest, AnInspectionImportMeetingAHeldRowOrTableStopsOnceNamingTheHolder)
{
    QString records;
    for (int i = 1; i <= 20; ++i) {
        db().exec(QStringLiteral("insert into dm_elements (element_id, type_id, element_name, state_id, position_id) "
                                 "overriding system value values (%1, 'dm', 'Н-%2', 'exist', 1)")
                      .arg(600 + i)
                      .arg(i));
        records += QStringLiteral("%1{\"element_id\": %2, \"note\": \"новое\"}").arg(i > 1 ? "," : "").arg(600 + i);
    }
    db().exec("insert into dm_inspection (element_id, cycle_id, note) select element_id, 2, 'было' from dm_elements "
              "where element_id > 600");
    const QJsonObject root = QJsonDocument::fromJson(QStringLiteral("{\"dm\": [%1]}").arg(records).toUtf8()).object();
    const auto sheets = [&] {
        return db().scalar("select string_agg(element_id || ':' || note, ',' order by element_id) from dm_inspection");
    };
    const QString before = sheets();
    const int boundMs = 300;
    const struct
    {
        const char* hold;
        const char* named;
    } cases[] = {
        {"SELECT 1 FROM dm_inspection WHERE element_id = 601 FOR UPDATE", "строки таблицы dm_inspection держит"},
        {"LOCK TABLE dm_inspection IN SHARE MODE", "таблицу dm_inspection держит"},
        {"LOCK TABLE dm_inspection IN ACCESS EXCLUSIVE MODE", "таблицу dm_inspection держит"},
        {"LOCK TABLE dm_elements IN ACCESS EXCLUSIVE MODE", "таблицу dm_elements держит"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hold);
        ASSERT_TRUE(sql::exec(conn(), QStringLiteral("SET lock_timeout = %1").arg(boundMs)).commandOk());
        ASSERT_TRUE(sql::exec(db().conn(), QStringLiteral("BEGIN")).commandOk());
        ASSERT_TRUE(sql::exec(db().conn(), QLatin1String(c.hold)).ok());
        HostTranscript out;
        InspectionImportResult result;
        {
            const LockWaitBound bound;
            result = importInspectionDocument(conn(), root, 2);
        }
        sql::exec(db().conn(), QStringLiteral("ROLLBACK"));
        const QString text = out.text();
        EXPECT_FALSE(result.committed);
        EXPECT_TRUE(text.contains(QStringLiteral("%1 пользователь %2").arg(QString::fromUtf8(c.named), db().srv().user)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Не записана ни одна из 20 строк: база данных не изменилась")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("записана:"))) << text.toStdString();
        for (const char* raw : kServerRawTexts)
            EXPECT_FALSE(text.contains(QLatin1String(raw))) << raw << "\n" << text.toStdString();
        EXPECT_EQ(sheets(), before);
        // Stopped at the first record that met the wait, none of the rest refused record by record.
        EXPECT_FALSE(result.stopped.isEmpty());
        EXPECT_EQ(result.failed, 0);
    }
}
