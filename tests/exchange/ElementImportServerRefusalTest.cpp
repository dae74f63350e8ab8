/*
 * Makes PostgreSQL refuse one chosen element from inside a trigger and checks what the element
 * import and the attribute update then print and store. Each case installs refuse_element on
 * dm_elements with one error condition, sends three rows through the code under test on conn(),
 * and reads the table back through the separate db() session. A flag in the case table tells
 * whether that condition must undo the whole run or leave out one row.
 */
#include "ExchangeDbFixture.h"

#include "exchange/AttributeUpdate.h"
#include "exchange/ElementImportRun.h"
#include "exchange/PositionNames.h"

namespace {

// One number serves as x, y and z, so rows built with different numbers share neither name nor
// place and cannot match each other.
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
    // The code is a condition name, which PL/pgSQL accepts for errcode in place of a
    // five-character SQLSTATE. The words are a fragment of the sentence the user must see.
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
        // From the second case on, the old trigger is still there while the script starts; the
        // delete passes it because it fires on insert and update alone. The percent sign of 'N%'
        // survives arg(), which replaces only one followed by a digit.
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
        // N1 is accepted before N2 fails, so an empty table here shows that the earlier row was
        // undone as well, not merely that the run stopped at the second.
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
    // The trigger has to go first: PostgreSQL does not drop a function that a trigger still
    // depends on.
    db().exec("drop trigger refuse_element on dm_elements; drop function refuse_element()");
}

// The same for the attribute update: the server refuses the second of three
// marks by its error class; a row refused alone is named with the reason in
// words, a failure of the server itself undoes the update and says so once.
TEST_F(ExchangeDbTest, AnAttributeUpdateRefusedMidwaySaysWhyInWordsAndWritesWhatItSays)
{
    db().exec("update dm_elements set position_id = 1");
    const struct
    {
        const char* code;
        const char* words;
        bool stops;
    } cases[] = {
        {"disk_full", "на сервере нет места", true},
        {"read_only_sql_transaction", "только чтение", true},
        {"raise_exception", "сервер базы данных отказал: элемент запрещен", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The old trigger is dropped before the reset, because the reset updates ДМ.2 too and
        // would be refused by it. Element 12 returns to x = 500000 + 10 * (12 - 11) = 500010, and
        // y becomes 0 for all, so a nonzero y later marks a row that the update wrote.
        db().exec(QStringLiteral("drop trigger if exists refuse_element on dm_elements;"
                                 "update dm_elements set x = 500000 + 10 * (element_id - 11), y = 0;"
                                 "create or replace function refuse_element() returns trigger language plpgsql as "
                                 "$$begin if new.element_name = 'ДМ.2' then raise exception using errcode = '%1', "
                                 "message = 'элемент запрещен'; end if; return new; end$$;"
                                 "create trigger refuse_element before update on dm_elements for each row "
                                 "execute function refuse_element()")
                      .arg(QLatin1String(c.code)));
        AttributePreviewSettings settings;
        settings.columns.fill(-1);
        settings.columns[RoleName] = 0;
        settings.columns[RoleX] = 1;
        settings.columns[RoleY] = 2;
        settings.separator = QStringLiteral(";");
        PositionNames positions(conn());
        // Read again for each case, after the reset: the records must describe the rows as they
        // now stand. The line "ДМ.2;3;4" gives x 3 and y 4.
        const QVector<AttributePreviewLine> out = *attributePreview(
            conn(), {ImportLine{"ДМ.1;1;2", true}, ImportLine{"ДМ.2;3;4", true}, ImportLine{"ДМ.3;5;6", true}},
            settings, positions);
        QVector<ImportRow> rows;
        QVector<ElementRecord> records;
        // Rows and records are filled side by side, so one index means the same line in both.
        for (const AttributePreviewLine& line : out) {
            rows << line.row;
            records << line.record;
        }
        HostTranscript transcript;
        const bool done = runAttributeUpdate(conn(), rows, records, false, -1);
        const QString text = transcript.text();
        for (const char* raw : {"ERROR", "CONTEXT", "PL/pgSQL", "UPDATE", "SQL"})
            EXPECT_FALSE(text.contains(QLatin1String(raw))) << raw << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.words))) << text.toStdString();
        const QStringList moved = db().rows("select element_name from dm_elements where y <> 0 order by 1");
        if (c.stops) {
            EXPECT_FALSE(done);
            EXPECT_TRUE(moved.isEmpty()) << moved.join(',').toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Обновление атрибутов прервано: "))) << text.toStdString();
        } else {
            EXPECT_TRUE(done);
            EXPECT_EQ(moved, (QStringList{"ДМ.1", "ДМ.3"}));
            EXPECT_TRUE(text.contains(QStringLiteral("\n Элемент ДМ.2 не записан в базу данных: "))) << text.toStdString();
        }
    }
    db().exec("drop trigger refuse_element on dm_elements; drop function refuse_element()");
}
