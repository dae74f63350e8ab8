// The user manual beside the module: a page for every command group that
// describes each of its commands, the pages it links to, and example files of
// every measurement format that import as they are in the real host program.

#include "app/CommandTable.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The trailing slash lets callers append a bare file name such as "maps.html" or "examples/dm.csv"
// directly.
const QString kManual = QStringLiteral(VELKA_MODULE_DIR "/manual/");

// Gives a null string when the file cannot be opened, so a missing page and an empty one look
// alike to callers. The group page test stops on either through its isEmpty() check.
QString readPage(const QString& name)
{
    QFile f(kManual + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The command group pages: file and title, the title being the name of the
// group's menu in velka.mnu.
const struct
{
    // Plain ASCII, read back with fromLatin1 and appended to kManual.
    const char* file;
    // Held as UTF-8 bytes, so it must be turned into a QString with fromUtf8. The same text serves
    // twice: as the page's <h1> and as the key into menuCommands(), so it has to match the menu
    // header letter for letter.
    const char* title;
} kGroupPages[] = {
    {"projects.html", "Проекты"},       {"elements.html", "Элементы"},
    {"measurements.html", "Измерения"}, {"maps.html", "Карты"},
    {"analytics.html", "Аналитика"},    {"reports.html", "Отчеты"},
    {"exchange.html", "Обмен"},         {"administration.html", "Администрирование"},
};

// The module's commands of each menu of velka.mnu beside the module.
QMap<QString, QSet<QString>> menuCommands()
{
    // Keyed by the menu name without its brackets. A menu that occurs more than once in the file
    // adds to the same set, and a command repeated there counts once.
    QMap<QString, QSet<QString>> out;
    QFile f(QStringLiteral(VELKA_MODULE_DIR "/velka.mnu"));
    // An unreadable menu file gives an empty map. The comparison in the page test then fails for
    // each page that describes a command, so the loss does not go unnoticed.
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // Carries the current menu from line to line: a command line does not name its menu, it
    // belongs to the last bracketed header above it.
    QString menu;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        // Cuts the name out from between the brackets. For "[Карты]" the closing bracket is at
        // index 6, so mid(1, 5) gives "Карты". The replacement of the help menu's name below
        // happens on this same header line, so the commands that follow are already filed under
        // the administration menu.
        if (line.startsWith(QLatin1Char('[')))
            menu = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
        // The help menu's commands (the manual, the module's version) are described with the
        // administration ones.
        if (menu == QStringLiteral("Справка"))
            menu = QStringLiteral("Администрирование");
        else if (line.startsWith(QLatin1String("VELKA_")))
            out[menu].insert(line.section(QLatin1Char(' '), 0, 0));
    }
    return out;
}

// The commands a page describes: the ids of its headings "<h2 id=…>".
QSet<QString> describedCommands(const QString& page)
{
    QSet<QString> out;
    // Matches this exact markup only: a heading with another attribute before the id, or an id in
    // small letters, is not taken for a command. Being static, the expression is compiled once for
    // the pages read.
    static const QRegularExpression heading(QStringLiteral("<h2 id=\"(VELKA_[A-Z0-9_]+)\">"));
    for (auto it = heading.globalMatch(page); it.hasNext();)
        out.insert(it.next().captured(1));
    return out;
}

} // namespace

// Holds three sources to each other: the headings of the group pages, the menus of velka.mnu and
// the command table compiled into the program. A new command therefore needs its table entry, its
// menu line and its heading together before this passes.
TEST(UserManual, EveryCommandIsDescribedOnceOnItsGroupPage)
{
    // Grows page by page and ends as the union of the group pages, which the last two loops
    // compare with the command table.
    QSet<QString> described;
    for (const auto& group : kGroupPages) {
        const QString page = readPage(QString::fromLatin1(group.file));
        // Stops the test here, since the checks below would only repeat the failure for a page
        // that could not be read.
        ASSERT_FALSE(page.isEmpty()) << group.file;
        EXPECT_TRUE(page.contains(QStringLiteral("<h1>%1</h1>").arg(QString::fromUtf8(group.title)))) << group.file;
        const QSet<QString> here = describedCommands(page);
        EXPECT_FALSE(here.isEmpty()) << group.file;
        // The page describes the commands of the window's menu of that name.
        EXPECT_EQ(here, menuCommands().value(QString::fromUtf8(group.title))) << group.file;
        // Must run before this page's names are added to the union below; afterwards each of them
        // would be found there and reported as a repeat.
        for (const QString& name : here)
            EXPECT_FALSE(described.contains(name)) << name.toStdString() << " is described twice";
        described += here;
    }
    // Only names with the VELKA_ prefix are held to the manual; other entries of the table are
    // passed over.
    QSet<QString> registered;
    for (const CommandEntry& e : commandTable()) {
        const QString name = QString::fromLatin1(e.name);
        if (name.startsWith(QLatin1String("VELKA_")))
            registered.insert(name);
    }
    // Together with the next loop this is a comparison of two sets, made in both directions so
    // that the message names the command and tells which side lacks it.
    for (const QString& name : registered)
        EXPECT_TRUE(described.contains(name)) << name.toStdString() << " has no description";
    for (const QString& name : described)
        EXPECT_TRUE(registered.contains(name)) << name.toStdString() << " is described but not registered";
}

TEST(UserManual, EveryLinkLeadsToAShippedFileAndAnchor)
{
    // Group 1 is the file, group 2 the optional anchor: "maps.html#top" gives "maps.html" and
    // "top", "#top" gives an empty file and "top". A colon is not allowed in the file part, so
    // links with a scheme such as "https:" do not match and are not followed.
    static const QRegularExpression link(QStringLiteral("href=\"([^\"#:]*)(?:#([^\"]*))?\""));
    const QStringList pages = QDir(kManual).entryList({QStringLiteral("*.html")}, QDir::Files);
    // Without a lower bound an empty or wrong directory would leave the loop nothing to check and
    // the test would pass.
    ASSERT_GE(pages.size(), 12) << pages.join(' ').toStdString();
    for (const QString& page : pages) {
        const QString text = readPage(page);
        for (auto it = link.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // A link made of an anchor alone points into the page it stands on.
            const QString target = m.captured(1).isEmpty() ? page : m.captured(1);
            // A link to a missing file ends the test, so the anchor check below always reads a
            // file that exists.
            ASSERT_TRUE(QFile::exists(kManual + target)) << page.toStdString() << " -> " << target.toStdString();
            // Anchors are looked for in pages only; a link to an example file needs no more than
            // the file itself.
            if (!m.captured(2).isEmpty() && target.endsWith(QLatin1String(".html"))) {
                EXPECT_TRUE(readPage(target).contains(QStringLiteral("id=\"%1\"").arg(m.captured(2))))
                    << page.toStdString() << " -> " << target.toStdString() << "#" << m.captured(2).toStdString();
            }
        }
    }
}

// Plays the manual's import steps as one script in the host program and then reads the database to
// see what was stored. The rows inserted first have to carry the names the example files use, so a
// change to an example may need a change here as well.
TEST(UserManualProgram, TheExampleFilesImportWithoutErrors)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    // What the first road of the manual makes before the imports: one position
    // with the elements the examples name (as a new position numbers them; the
    // snow-survey prefix has a Latin "C" in the middle), two cycles, the devices
    // and a performer.
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'Дорога');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Насыпь', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 'Участок 1', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value values (1, 1, 'ПК 10', 1);"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (1, 1, '2024-03-01', '2024-03-31', 'весна'), (2, 2, '2024-06-01', '2024-06-30', 'лето');"
            "insert into devices (device_id, name, serial, description) overriding system value values"
            " (1, 'Нивелир', 'N-1001', ''), (2, 'Логгер', 'L-2002', ''), (3, 'Уровнемер', 'U-3003', ''),"
            " (4, 'Плотномер', 'S-4004', ''), (5, 'Термометр', 'T-5005', '');"
            "insert into performers (performer_id, fullname, name, post) overriding system value values"
            " (1, 'Петров Пётр', 'Петров П.', '');"
            "insert into dm_elements (type_id, element_name, state_id, position_id, x, y) values"
            " ('dm', 'ДМ.100', 'exist', 1, 10, 20), ('dm', 'ДМ.101', 'exist', 1, 30, 20), ('dm', 'ДМ.102', 'exist', 1, 50, 20);"
            "insert into ts_elements (type_id, element_name, state_id, position_id) values"
            " ('ts', 'ТС.100', 'exist', 1), ('ts', 'ТС.101', 'exist', 1), ('ts', 'ТС.102', 'exist', 1), ('ts', 'ТС.103', 'exist', 1);"
            "insert into rp_elements (type_id, element_name, state_id, position_id) values"
            " ('rp_gr', 'RP.100', 'exist', 1), ('rp_gr', 'RP.101', 'exist', 1);"
            "insert into ggs_elements (type_id, element_name, state_id, position_id) values"
            " ('ggs', 'ГГС.100', 'exist', 1), ('ggs', 'ГГС.101', 'exist', 1);"
            "insert into tsg_elements (type_id, element_name, state_id, position_id) values"
            " ('tsg', 'ТСГ.100', 'exist', 1), ('tsg', 'ТСГ.101', 'exist', 1);"
            "insert into tss_elements (type_id, element_name, state_id, position_id) values"
            " ('tss_p', 'ТCС.100', 'exist', 1), ('tss_p', 'ТCС.101', 'exist', 1);"
            "insert into igs_elements (element_name, position_id, z) values ('ИГС.100', 1, 90), ('ИГС.101', 1, 90);");
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1, 1, 2);
    ASSERT_FALSE(project.isEmpty());

    // Builds the script lines of one import. The order is that of the dialog: open it, pick the
    // file, give the performer to the lines, import, close. The afterOpening lines come once the
    // file is chosen, as for a template; the answers come after the import button, for questions
    // it raises.
    const auto importRun = [](const char* command, const char* file, const QStringList& afterOpening = {},
                              const QStringList& answers = {}) {
        QStringList lines{QString::fromLatin1(command), QStringLiteral("@dialog click OpenFileBtn"),
                          QStringLiteral("@file ") + kManual + QStringLiteral("examples/") + QString::fromLatin1(file)};
        // The choice is the full name and the short name of the inserted performer joined by " -
        // ", so this text has to follow that row.
        lines << afterOpening
              << QStringList{QStringLiteral("@dialog choose OperatorCombo Петров Пётр - Петров П."),
                             QStringLiteral("@dialog click BTNOperatorToAll"), QStringLiteral("@dialog click ImportBtn")}
              << answers << QStringLiteral("@dialog click CloseBtn");
        return lines;
    };
    const QString yesToAll = QStringLiteral("@dialog click Да для всех");
    // The project is loaded first because the commands after it work on the opened project.
    QStringList script{"VELKA_LOADPROJECT", "@file " + project};
    script << importRun("VELKA_IMPORT_DM_MEASURE", "dm.csv", {}, {yesToAll})
           << importRun("VELKA_IMPORT_TS_MEASURE", "ts-velka.csv", {}, {yesToAll})
           << importRun("VELKA_IMPORT_TS_MEASURE", "ts-rusgeotech.csv", {"@dialog choose ImportTemplate #1"}, {yesToAll})
           << importRun("VELKA_IMPORT_TS_MEASURE", "ts-termostatika.csv", {"@dialog choose ImportTemplate #0"}, {yesToAll})
           << importRun("VELKA_IMPORT_RP_MEASURE", "rp.csv") << importRun("VELKA_IMPORT_GGS_MEASURE", "ggs.csv")
           << importRun("VELKA_IMPORT_TSG_MEASURE", "tsg.csv") << importRun("VELKA_IMPORT_TSS_MEASURE", "tss.csv");
    // The EGE catalogue first, then the geology its codes name.
    script << QStringList{"VELKA_EGE", "@dialog click ImportCsvBtn", "@file " + kManual + "examples/ege.csv",
                          "@dialog accept", "@dialog click CloseBtn",
                          "VELKA_IMPORT_GEOLOGY", "@dialog click OpenFileBtn", "@file " + kManual + "examples/geology.csv",
                          "@dialog click ImportBtn"};
    // The whole script runs in a single host session, so a step that goes wrong may show only in
    // the checks below. That is why they print the transcript.
    const HostRun r = runHostScript(dir.path(), script);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Ошибка"))) << r.out.toStdString();

    // Every line of every example is a stored measurement with its device and performer.
    const struct
    {
        // Both fields are pasted as text: the table into the query, the count into the expected
        // row.
        const char* table;
        const char* rows;
    } stored[] = {
        {"dm_meas", "6"}, {"ts_meas", "4"}, {"rp_meas", "2"}, {"ggs_meas", "2"}, {"tsg_meas", "2"}, {"tss_meas", "2"},
    };
    // count(column) skips nulls while count(*) does not, so "6|6|6" for dm_meas means six rows,
    // none lacking a device or a performer. The four rows of ts_meas come from three files in
    // different layouts.
    for (const auto& s : stored) {
        EXPECT_EQ(db.rows(QStringLiteral("select count(*), count(device_id), count(performer_id) from %1")
                              .arg(QString::fromLatin1(s.table))),
                  QStringList{QStringLiteral("%1|%1|%1").arg(QString::fromLatin1(s.rows))})
            << s.table << "\n" << r.out.toStdString();
    }
    // The bar separates the columns of a row and also stands inside the stored readings, so only
    // the first two bars divide columns. A null air temperature reads as empty text, hence the two
    // bars together after ТС.102.
    EXPECT_EQ(db.rows("select e.element_name, m.t_vozd, m.meas from ts_meas m join ts_elements e using (element_id)"
                      " where e.element_name in ('ТС.102', 'ТС.103') order by 1"),
              (QStringList{QStringLiteral("ТС.102||0.50:-1.40|1.00:-1.60|2.00:-1.20|3.00:-0.90"),  // no air temperature
                           QStringLiteral("ТС.103|-11.5|0.50:-1.30|1.00:-1.50|2.00:-1.00|3.00:-0.70")}))
        << r.out.toStdString();
    // The geology example holds thicknesses: each layer starts where the one above ends.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Импорт геологии завершен. Импортировано скважин: 2"))) << r.out.toStdString();
    // Checked before the layers, whose query joins to these codes.
    EXPECT_EQ(db.rows("select code, name, hatch_pattern_name, hatch_scale, color_hex, rho, t_bf from geology_ege_catalog order by code"),
              (QStringList{QStringLiteral("ИГЭ-1|Суглинок тугопластичный|LOAM|1|#C8B48C|1.95|-0.2"),
                           QStringLiteral("ИГЭ-2|Песок мелкий|SAND|1.5|#F0E68C|1.82|-0.1"),
                           QStringLiteral("ИГЭ-3|Глина|CLAY|1|#A0785A|2.01|-0.3")}));
    // For ИГС.100 the thicknesses 0.8, 2.5 and 4 give the bounds 0 to 0.8, 0.8 to 3.3 and 3.3 to
    // 7.3; for ИГС.101 the thicknesses 1.2 and 5.5 end at 6.7. The joins are inner, so a layer
    // tied to no catalogue entry would be missing from the result.
    EXPECT_EQ(db.rows("select e.element_name, c.code, l.depth_from, l.depth_to from igs_geology_layers l"
                      " join igs_elements e using (element_id) join geology_ege_catalog c using (ege_id) order by 1, 3"),
              (QStringList{QStringLiteral("ИГС.100|ИГЭ-1|0|0.8"), QStringLiteral("ИГС.100|ИГЭ-2|0.8|3.3"),
                           QStringLiteral("ИГС.100|ИГЭ-3|3.3|7.3"), QStringLiteral("ИГС.101|ИГЭ-1|0|1.2"),
                           QStringLiteral("ИГС.101|ИГЭ-3|1.2|6.7")}));
}
