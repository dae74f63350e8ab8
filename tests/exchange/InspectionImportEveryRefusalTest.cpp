#include "ExchangeDbFixture.h"

#include "exchange/InspectionImport.h"
#include "palettes/ManagerKinds.h"
#include "support/ServerRefusalClasses.h"

#include <QJsonDocument>
#include <QJsonObject>

// The inspection exchange's import of every kind the managers cover, the
// server refusing the middle of three records by each class of refusal: the
// record is named with the reason in words, the others written; a failure of
// the server itself stops the import, which then writes nothing and says so
// once. The last line's count is what the database holds.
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
            if (r.serverFailed) {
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
