#include "MeasuresFixture.h"

#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "kinds/dm/DMMeasure.h"
#include "measures/MeasureImportRun.h"
#include "measures/MeasureLookups.h"

#include <QRegularExpression>
#include <memory>
#include <vector>

namespace {

struct Row
{
    int element, cycle;
    double meas;
};

QList<BaseMeasure*> measures(MeasureLookupSet& lookups, const std::vector<Row>& rows,
                             std::vector<std::unique_ptr<DMMeasure>>* owned)
{
    QList<BaseMeasure*> records;
    for (const Row& r : rows) {
        auto* m = new DMMeasure(lookups);
        m->setElementById(r.element);
        m->setCycleById(r.cycle);
        m->setDeviceById(1);
        m->setPerformerById(1);
        m->date = QDateTime(QDate(2023, r.cycle == 1 ? 3 : 9, 15), QTime(0, 0));
        m->meas = r.meas;
        owned->emplace_back(m);
        records << m;
    }
    return records;
}

// What a user must never read: the server's own lines, its function's code, the statements sent.
void expectNoServerText(const QString& out)
{
    for (const char* raw : {"ERROR", "CONTEXT", "PL/pgSQL", "INSERT", "UPDATE ", "COPY", "SQL", "raise"})
        EXPECT_FALSE(out.contains(QLatin1String(raw))) << raw << "\n" << out.toStdString();
}

} // namespace

// A trigger refuses the third of four rows (an overwrite of a stored row), by
// the server's error class. A refusal of that row alone names it with the
// reason in words and the others land; a failure of the server itself (no
// room, read-only, stopped, an I/O fault) stops the import at once, nothing
// more is sent, and the last line says why and how many of the four were
// written, which is what the database holds, every row whole.
TEST_F(MeasuresDbTest, AServerRefusalMidImportIsSaidInWordsAndItsCountIsTrue)
{
    MeasureLookupSet lookups;
    ASSERT_TRUE(lookups.load(QStringLiteral("dm_elements"), 1));
    std::vector<std::unique_ptr<DMMeasure>> owned;
    const QList<BaseMeasure*> records =
        measures(lookups, {{11, 1, 100.25}, {12, 1, 101.5}, {11, 2, 102.75}, {12, 2, 103}}, &owned);
    const struct
    {
        const char* code;
        const char* words;
        bool stops;
    } cases[] = {
        {"disk_full", "на сервере нет места", true},
        {"out_of_memory", "не хватает памяти", true},
        {"read_only_sql_transaction", "только чтение", true},
        {"admin_shutdown", "остановлен администратором", true},
        {"io_error", "ошибка ввода-вывода на сервере", true},
        {"data_corrupted", "внутренняя ошибка сервера", true},
        {"numeric_value_out_of_range", "число вне допустимого диапазона", false},
        {"check_violation", "не проходит проверку", false},
        {"foreign_key_violation", "удалена другим пользователем", false},
        {"raise_exception", "сервер базы данных отказал: строка запрещена", false},
    };
    for (const auto& c : cases) {
        db().exec(QStringLiteral("create or replace function refuse_row() returns trigger language plpgsql as "
                                 "$$begin if new.meas = 102.75 then raise exception using errcode = '%1', "
                                 "message = 'строка запрещена'; end if; return new; end$$;"
                                 "drop trigger if exists refuse_row on dm_meas;"
                                 "create trigger refuse_row before insert or update on dm_meas for each row "
                                 "execute function refuse_row()")
                      .arg(QLatin1String(c.code)));
        for (int batch : {1000, 1}) {
            SCOPED_TRACE(std::string(c.code) + " batch " + std::to_string(batch));
            db().exec("alter table dm_meas disable trigger refuse_row; delete from dm_meas;"
                      "insert into dm_meas (element_id, cycle_id, device_id, date, meas, performer_id)"
                      " values (11, 2, 1, '2023-09-02', 7, 1);"
                      "alter table dm_meas enable trigger refuse_row");
            MeasureImportRun run(ctx().connection(), {"+%1", "-%1", "!%1"},
                                 [](const QStringList&) { return MeasureImportRun::YesToAll; }, batch);
            const QStringList lines = run.run(records);
            const QString out = lines.join(QLatin1Char('\n'));
            expectNoServerText(out);
            ASSERT_FALSE(lines.isEmpty());
            const QString last = lines.last();
            EXPECT_TRUE(out.contains(QString::fromUtf8(c.words))) << out.toStdString();
            // Rows whole and only those given: the stored one or an imported one, never a mix.
            const QStringList stored = db().rows("select element_id, cycle_id, meas from dm_meas order by 1, 2");
            const int imported = db().scalar("select count(*) from dm_meas where meas <> 7").toInt();
            for (const QString& row : stored)
                EXPECT_TRUE((QStringList{"11|1|100.25", "12|1|101.5", "11|2|7", "12|2|103"}).contains(row)) << row.toStdString();
            EXPECT_EQ(run.written(), imported);
            EXPECT_TRUE(last.contains(QStringLiteral("измерений - %1 из 4").arg(imported))) << last.toStdString();
            if (c.stops) {
                EXPECT_TRUE(last.startsWith(QStringLiteral("Импорт измерений прерван: "))) << last.toStdString();
                EXPECT_TRUE(last.contains(QStringLiteral("остальные %1 не записаны").arg(4 - imported)))
                    << last.toStdString();
                // The row after the failure was never tried: no line of its own.
                EXPECT_FALSE(out.contains(QStringLiteral("-ДМ.002"))) << out.toStdString();
                EXPECT_LT(imported, 4);
            } else {
                EXPECT_EQ(imported, 3);
                // The refused row, named with its reason.
                const QStringList refused = lines.filter(QStringLiteral("-ДМ.001: "));
                ASSERT_EQ(refused.size(), 1) << out.toStdString();
                EXPECT_TRUE(refused.first().contains(QString::fromUtf8(c.words))) << out.toStdString();
                EXPECT_TRUE(last.contains(QStringLiteral("не записано - 1"))) << last.toStdString();
            }
        }
    }
}

// A mark a colleague deleted while the file was being imported: each of its
// rows names it and says it was deleted, the other mark's rows land.
TEST_F(MeasuresDbTest, AMarkDeletedMeanwhileIsNamedWithTheReason)
{
    MeasureLookupSet lookups;
    ASSERT_TRUE(lookups.load(QStringLiteral("dm_elements"), 1));
    std::vector<std::unique_ptr<DMMeasure>> owned;
    const QList<BaseMeasure*> records = measures(lookups, {{11, 1, 100}, {12, 1, 101}, {11, 2, 102}}, &owned);
    db().exec("delete from dm_elements where element_id = 12");
    for (int batch : {1000, 1}) {
        SCOPED_TRACE(batch);
        db().exec("delete from dm_meas");
        MeasureImportRun run(ctx().connection(), {"+%1", "-%1", "!%1"},
                             [](const QStringList&) { return MeasureImportRun::YesToAll; }, batch);
        const QStringList lines = run.run(records);
        expectNoServerText(lines.join(QLatin1Char('\n')));
        EXPECT_EQ(lines.value(1), QStringLiteral("-ДМ.002: элемент удален другим пользователем во время записи"))
            << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.last().contains(QStringLiteral("измерений - 2 из 3; не записано - 1"))) << lines.last().toStdString();
        EXPECT_EQ(db().scalar("select count(*) from dm_meas").toInt(), 2);
    }
}

// The translator alone, on refusals the server really gives: the class
// decides whether the server itself failed.
TEST_F(MeasuresDbTest, TheServersRefusalsReadInWords)
{
    PGconn* conn = ctx().connection();
    const sql::Result gone = sql::exec(conn, QStringLiteral("insert into dm_meas (element_id, cycle_id, device_id, date, "
                                                            "meas, performer_id) values (999, 1, 1, now(), 1, 1)"));
    const ServerRefusal fk = serverRefusal(conn, gone);
    EXPECT_EQ(fk.words, QStringLiteral("элемент удален другим пользователем во время записи"));
    EXPECT_FALSE(fk.serverFailed);
    sql::exec(conn, QStringLiteral("begin read only"));
    const ServerRefusal readOnly = serverRefusal(conn, sql::exec(conn, QStringLiteral("delete from dm_meas")));
    sql::exec(conn, QStringLiteral("rollback"));
    EXPECT_TRUE(readOnly.serverFailed);
    EXPECT_TRUE(readOnly.words.contains(QStringLiteral("только чтение"))) << readOnly.words.toStdString();
    for (const char* state : {"53100", "25006", "57P01", "08006", "58030", "XX001", ""})
        EXPECT_TRUE(serverItselfFailed(QString::fromLatin1(state))) << state;
    for (const char* state : {"23503", "23505", "22003", "P0001", "55P03", "40P01", "42501"})
        EXPECT_FALSE(serverItselfFailed(QString::fromLatin1(state))) << state;
}
