#include "ExchangeDbFixture.h"

#include "exchange/ElementImportRun.h"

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

// The server refuses the second of three new elements, by its error class.
// A refusal of that element alone names it with the reason in words and the
// others are written; a failure of the server itself stops the import, which
// writes nothing and says so in one line. Never the server's own text.
TEST_F(ExchangeDbTest, AnElementImportRefusedMidwaySaysWhyInWordsAndWritesWhatItSays)
{
    const struct
    {
        const char* code;
        const char* words;
        bool stops;
    } cases[] = {
        {"disk_full", "на сервере нет места", true},
        {"read_only_sql_transaction", "только чтение", true},
        {"admin_shutdown", "остановлен администратором", true},
        {"raise_exception", "сервер базы данных отказал: элемент запрещен", false},
        {"check_violation", "не проходит проверку", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        db().exec(QStringLiteral("delete from dm_elements where element_name like 'N%';"
                                 "create or replace function refuse_element() returns trigger language plpgsql as "
                                 "$$begin if new.element_name = 'N2' then raise exception using errcode = '%1', "
                                 "message = 'элемент запрещен'; end if; return new; end$$;"
                                 "drop trigger if exists refuse_element on dm_elements;"
                                 "create trigger refuse_element before insert or update on dm_elements for each row "
                                 "execute function refuse_element()")
                      .arg(QLatin1String(c.code)));
        ElementImportRun run(conn(), {"dm", "dm_elements", false, 0, 1},
                             [](MatchState, const QString&) { return ElementImportRun::YesToAll; });
        QVector<ImportRow> rows = {newRow("N1", 1), newRow("N2", 2), newRow("N3", 3)};
        HostTranscript out;
        const bool done = run.run(rows);
        const QString text = out.text();
        for (const char* raw : {"ERROR", "CONTEXT", "PL/pgSQL", "INSERT", "SQL"})
            EXPECT_FALSE(text.contains(QLatin1String(raw))) << raw << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.words))) << text.toStdString();
        const QStringList written = db().rows("select element_name from dm_elements where element_name like 'N%' order by 1");
        if (c.stops) {
            EXPECT_FALSE(done);
            EXPECT_TRUE(written.isEmpty()) << written.join(',').toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Импорт элементов прерван: "))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Не записана ни одна из 3 строк: база данных не изменилась")))
                << text.toStdString();
        } else {
            EXPECT_TRUE(done);
            EXPECT_EQ(written, (QStringList{"N1", "N3"}));
            EXPECT_TRUE(text.contains(QStringLiteral("\n Элемент N2 не записан в базу данных: "))) << text.toStdString();
        }
    }
    db().exec("drop trigger refuse_element on dm_elements; drop function refuse_element()");
}
