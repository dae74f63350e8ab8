// The geology import when the server refuses the middle of three wells, at
// each table a well's statements write, by each class of refusal.

#include "GeologyFixture.h"

#include "core/LockWaitBound.h"
#include "core/Sql.h"
#include "kinds/geology/EGECatalogCsv.h"
#include "kinds/geology/GeologyImport.h"
#include "support/ServerRefusalClasses.h"

#include <QRegularExpression>
#include <memory>
#include <vector>

namespace {

class GeologyImportEveryRefusal : public GeologyFixture
{
protected:
    // What the database holds of one well: its layers, its geology row, its elevation.
    QString wellRows(int well)
    {
        return db().scalar(QStringLiteral(
            "select concat_ws(' / ', (select string_agg(depth_from || '-' || depth_to, ',' order by depth_from) "
            "from igs_geology_layers where element_id = %1), (select string_agg(coalesce(drilling_date::text, '-'), ',') "
            "from igs_geology_elements where element_id = %1), (select z from igs_elements where element_id = %1))")
                               .arg(well));
    }
};

} // namespace

// Each table the well's statements write, taken from those statements; a
// trigger on it refuses the middle well, by each class. A refusal of that
// well alone names it with the reason in words, leaves it whole as it was and
// writes the two others; a failure of the server itself, or a wait beyond
// the command's bound (every later well would wait again), writes none. The
// last line's count is what the database holds.
TEST_F(GeologyImportEveryRefusal, AWellTheServerRefusesIsSaidInWordsAndLeftWhole)
{
    const int ege = addEge(QStringLiteral("ИГЭ-1"), QStringLiteral("Глина"));
    QVector<int> ids{m_well};
    for (const char* name : {"C-2", "C-3"})
        ids << db().scalar(QStringLiteral("INSERT INTO igs_elements (element_name, position_id) VALUES ('%1', %2) "
                                          "RETURNING element_id").arg(QLatin1String(name)).arg(m_position)).toInt();
    GeologyImportLookups lookups;
    lookups.addWell(QStringLiteral("C-1"), ids[0]);
    lookups.addWell(QStringLiteral("C-2"), ids[1]);
    lookups.addWell(QStringLiteral("C-3"), ids[2]);
    lookups.addCode(QStringLiteral("ИГЭ-1"), ege);
    std::vector<std::unique_ptr<GeologyImportWell>> wells;
    QVector<const GeologyImportWell*> chosen;
    for (int i = 0; i < 3; ++i) {
        wells.push_back(std::make_unique<GeologyImportWell>(lookups));
        GeologyImportWell& w = *wells.back();
        ASSERT_TRUE(w.parseRow(QStringLiteral("C-%1;01.05.2024;10%1.5;ИГЭ-1;2;ИГЭ-1;3").arg(i + 1), QStringLiteral(";")));
        ASSERT_TRUE(w.resolveIds());
        w.lineNumber = i + 2;
        chosen << &w;
    }
    const int middle = ids[1];
    const auto reset = [&] {
        db().exec(QStringLiteral("drop trigger if exists refuse_well on igs_geology_layers;"
                                 "drop trigger if exists refuse_well on igs_geology_elements;"
                                 "drop trigger if exists refuse_well on igs_elements;"
                                 "delete from igs_geology_layers; delete from igs_geology_elements;"
                                 "update igs_elements set z = 1;"
                                 "insert into igs_geology_layers (element_id, ege_id, depth_from, depth_to)"
                                 " select element_id, %1, 0, 7 from igs_elements;"
                                 "insert into igs_geology_elements (element_id, drilling_date)"
                                 " select element_id, '2020-01-01' from igs_elements")
                      .arg(ege));
    };
    reset();
    QStringList before;
    for (const int id : ids)
        before << wellRows(id);
    QVector<GeologyImportFailure> none;
    ASSERT_EQ(writeGeologyWells(conn(), chosen, &none), 3);
    QStringList after;
    for (const int id : ids)
        after << wellRows(id);
    ASSERT_NE(before, after);

    QStringList tables;
    const QRegularExpression written(QStringLiteral("(?:INSERT INTO|DELETE FROM|UPDATE)\\s+(\\w+)"));
    for (const GeologyImportWell::Statement& s : wells[1]->statements())
        for (auto m = written.globalMatch(s.text); m.hasNext();) {
            const QString table = m.next().captured(1);
            if (!tables.contains(table))
                tables << table;
        }
    EXPECT_EQ(tables.size(), 3) << tables.join(',').toStdString();

    for (const QString& table : tables) {
        for (const ServerRefusalClass& r : kServerRefusalClasses) {
            SCOPED_TRACE((table + QLatin1Char(' ') + QLatin1String(r.state)).toStdString());
            reset();
            db().exec(QStringLiteral("create or replace function refuse_well() returns trigger language plpgsql as "
                                     "$$begin if (tg_op = 'DELETE' and old.element_id = %1) or (tg_op <> 'DELETE' and "
                                     "new.element_id = %1) then raise exception using errcode = '%2', message = "
                                     "'строка запрещена'; end if; return coalesce(new, old); end$$;"
                                     "create trigger refuse_well before insert or update or delete on %3 for each row "
                                     "execute function refuse_well()")
                          .arg(middle)
                          .arg(QLatin1String(r.state), table));
            QVector<GeologyImportFailure> failures;
            const int count = writeGeologyWells(conn(), chosen, &failures);
            const QString last = geologyImportOutcome(3, count, failures);
            QStringList said{last};
            for (const GeologyImportFailure& f : failures)
                said << f.well + QStringLiteral(": ") + f.error + QLatin1Char(' ') + f.statement;
            const QString out = said.join(QLatin1Char('\n'));
            for (const char* raw : kServerRawTexts)
                EXPECT_FALSE(out.contains(QLatin1String(raw))) << raw << "\n" << out.toStdString();
            ASSERT_EQ(failures.size(), 1) << out.toStdString();
            EXPECT_TRUE(failures[0].error.contains(QString::fromUtf8(r.words))) << out.toStdString();
            EXPECT_TRUE(failures[0].well.startsWith(QStringLiteral("C-2"))) << out.toStdString();
            // The middle well as it was, whole; the others as the file gives them, or as they were.
            EXPECT_EQ(wellRows(middle), before[1]);
            if (endsAnImport(r)) {
                EXPECT_EQ(count, 0);
                EXPECT_EQ(wellRows(ids[0]), before[0]);
                EXPECT_EQ(wellRows(ids[2]), before[2]);
                EXPECT_TRUE(last.contains(QStringLiteral("ни одна из скважин (3) не записана"))) << last.toStdString();
            } else {
                EXPECT_EQ(count, 2);
                EXPECT_EQ(wellRows(ids[0]), after[0]);
                EXPECT_EQ(wellRows(ids[2]), after[2]);
                EXPECT_TRUE(last.contains(QStringLiteral("Импортировано скважин: 2 из 3"))) << last.toStdString();
            }
        }
    }
}

// Another user keeps what the import writes (the rows of every well, or a
// table, in the modes a colleague or a long maintenance takes) beyond the
// command's bound: the import waits once, stops at the first well, writes
// none (its transaction undone) and names who keeps them; the command ends
// within its bound and a few seconds more, not a share of it for every well.
TEST_F(GeologyImportEveryRefusal, AWellKeptByAnotherUserStopsTheImportOnceNamingTheHolder)
{
    const int ege = addEge(QStringLiteral("ИГЭ-1"), QStringLiteral("Глина"));
    QVector<int> ids{m_well};
    for (int i = 2; i <= 20; ++i)
        ids << db().scalar(QStringLiteral("INSERT INTO igs_elements (element_name, position_id) VALUES ('C-%1', %2) "
                                          "RETURNING element_id").arg(i).arg(m_position)).toInt();
    GeologyImportLookups lookups;
    for (int i = 0; i < ids.size(); ++i)
        lookups.addWell(QStringLiteral("C-%1").arg(i + 1), ids[i]);
    lookups.addCode(QStringLiteral("ИГЭ-1"), ege);
    std::vector<std::unique_ptr<GeologyImportWell>> wells;
    QVector<const GeologyImportWell*> chosen;
    for (int i = 0; i < ids.size(); ++i) {
        wells.push_back(std::make_unique<GeologyImportWell>(lookups));
        GeologyImportWell& w = *wells.back();
        ASSERT_TRUE(w.parseRow(QStringLiteral("C-%1;01.05.2024;10%1.5;ИГЭ-1;2;ИГЭ-1;3").arg(i + 1), QStringLiteral(";")));
        ASSERT_TRUE(w.resolveIds());
        w.lineNumber = i + 2;
        chosen << &w;
    }
    db().exec(QStringLiteral("insert into igs_geology_layers (element_id, ege_id, depth_from, depth_to)"
                             " select element_id, %1, 0, 7 from igs_elements;"
                             "insert into igs_geology_elements (element_id, drilling_date)"
                             " select element_id, '2020-01-01' from igs_elements")
                  .arg(ege));
    const auto layers = [&] { return db().scalar("select string_agg(element_id || ':' || depth_from || '-' || depth_to, "
                                                 "',' order by element_id, depth_from) from igs_geology_layers"); };
    const QString before = layers();
    const int boundMs = 300;
    const struct
    {
        const char* hold;
        const char* named;
    } cases[] = {
        {"SELECT 1 FROM igs_geology_elements FOR UPDATE", "строки таблицы igs_geology_elements держит"},
        {"LOCK TABLE igs_geology_layers IN SHARE MODE", "таблицу igs_geology_layers держит"},
        {"LOCK TABLE igs_geology_layers IN ACCESS EXCLUSIVE MODE", "таблицу igs_geology_layers держит"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hold);
        ASSERT_TRUE(sql::exec(conn(), QStringLiteral("SET lock_timeout = %1").arg(boundMs)).commandOk());
        ASSERT_TRUE(sql::exec(db().conn(), QStringLiteral("BEGIN")).commandOk());
        ASSERT_TRUE(sql::exec(db().conn(), QLatin1String(c.hold)).ok());
        QVector<GeologyImportFailure> failures;
        int count = -1;
        {
            const LockWaitBound bound;
            count = writeGeologyWells(conn(), chosen, &failures);
        }
        sql::exec(db().conn(), QStringLiteral("ROLLBACK"));
        const QString last = geologyImportOutcome(chosen.size(), count, failures);
        EXPECT_EQ(count, 0);
        ASSERT_EQ(failures.size(), 1) << last.toStdString();
        EXPECT_TRUE(failures[0].well.startsWith(QStringLiteral("C-1 "))) << failures[0].well.toStdString();
        EXPECT_TRUE(failures[0].error.contains(QStringLiteral("%1 пользователь %2").arg(QString::fromUtf8(c.named), db().srv().user)))
            << failures[0].error.toStdString();
        EXPECT_TRUE(last.contains(QStringLiteral("ни одна из скважин (20) не записана, база данных не изменилась")))
            << last.toStdString();
        for (const char* raw : kServerRawTexts)
            EXPECT_FALSE(last.contains(QLatin1String(raw)) || failures[0].error.contains(QLatin1String(raw))) << raw;
        EXPECT_EQ(layers(), before);
    }
}

// The EGE catalogue's import, the server refusing the middle of three lines
// by each class: the line is named with the reason in words, the two others
// written; a failure of the server itself stops at that line, the last one
// counted as not written. The counts are what the catalogue holds.
TEST_F(GeologyImportEveryRefusal, AnEgeLineTheServerRefusesIsSaidInWordsAndCountedTrue)
{
    const QByteArray bytes = QStringLiteral("code;name\nИГЭ-A;Глина\nИГЭ-B;Песок\nИГЭ-C;Суглинок\n").toUtf8();
    for (const ServerRefusalClass& r : kServerRefusalClasses) {
        SCOPED_TRACE(r.state);
        db().exec(QStringLiteral("drop trigger if exists refuse_line on geology_ege_catalog;"
                                 "delete from geology_ege_catalog;"
                                 "create or replace function refuse_line() returns trigger language plpgsql as "
                                 "$$begin if new.code = 'ИГЭ-B' then raise exception using errcode = '%1', message = "
                                 "'строка запрещена'; end if; return new; end$$;"
                                 "create trigger refuse_line before insert or update on geology_ege_catalog for each row "
                                 "execute function refuse_line()")
                      .arg(QLatin1String(r.state)));
        const EgeCsvImport read = importEgeCatalogCsv(conn(), bytes, m_project);
        const QString said = read.faults.join(QLatin1Char('\n')) + QLatin1Char('\n') + read.stopped;
        for (const char* raw : kServerRawTexts)
            EXPECT_FALSE(said.contains(QLatin1String(raw))) << raw << "\n" << said.toStdString();
        ASSERT_EQ(read.faults.size(), 1) << said.toStdString();
        EXPECT_TRUE(read.faults[0].startsWith(QStringLiteral("Строка 3: "))) << said.toStdString();
        EXPECT_TRUE(read.faults[0].contains(QString::fromUtf8(r.words))) << said.toStdString();
        const QStringList held = db().rows("select code from geology_ege_catalog order by 1");
        EXPECT_EQ(read.inserted, held.size());
        EXPECT_EQ(read.inserted + read.failed, 3);
        if (r.serverFailed) {
            EXPECT_EQ(held, QStringList{QStringLiteral("ИГЭ-A")});
            EXPECT_FALSE(read.stopped.isEmpty());
        } else {
            EXPECT_EQ(held, (QStringList{QStringLiteral("ИГЭ-A"), QStringLiteral("ИГЭ-C")}));
            EXPECT_TRUE(read.stopped.isEmpty());
        }
    }
}
