// Checks a user runs in the real host program, kept apart from the project's
// tests (ctest -R user_checks): every value survives the door it goes
// through. A dialog saved unchanged keeps what it showed, a file for the
// field carries every text as the sheet holds it, a value a file lacks is
// stored as none.

#include "exchange/ExchangeFile.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/QtPrinting.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every value of that member of the inspection sheets anywhere in the document.
void collectMember(const QJsonValue& v, const QString& name, QList<QJsonValue>* out)
{
    if (v.isArray()) {
        for (const QJsonValue& item : v.toArray())
            collectMember(item, name, out);
    } else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            if (it.key() == QLatin1String("inspections"))
                for (const QJsonValue& sheet : it.value().toArray())
                    out->append(sheet.toObject().value(name));
            collectMember(it.value(), name, out);
        }
    }
}

// A project with one position holding the wells TS-1… TS-4 (ids 21…24), the
// logger SN-7, one performer and the cycle of March 2023.
void projectWithWells(TestDatabase& db)
{
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value"
            " values (1, 1, 'Подобъект', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value"
            " values (1, 1, 'Позиция 1', 1);"
            "insert into ts_elements (element_id, type_id, element_name, state_id, position_id) overriding system value"
            " values (21, 'ts', 'TS-1', 'exist', 1), (22, 'ts', 'TS-2', 'exist', 1), (23, 'ts', 'TS-3', 'exist', 1),"
            " (24, 'ts', 'TS-4', 'exist', 1);"
            "insert into devices (device_id, name, serial, description) overriding system value values (1, 'Логгер', 'SN-7', '');"
            "insert into performers (performer_id, fullname, name, post) overriding system value values"
            " (1, 'Иванов Иван Иванович', 'Иванов И.И.', '');"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (1, 1, '2023-03-01', '2023-03-31', '');");
}

} // namespace

// As a user runs it: an EGE entry opened from the catalogue and saved after
// changing only its name keeps every number as stored (never rounded to the
// six digits shown); a number typed with a decimal comma is stored.
TEST(ValueChecks, AnEgeEntrySavedWithOnlyItsNameChangedKeepsEveryNumber)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into geology_ege_catalog (ege_id, project_id, code, name, hatch_pattern_name, color_hex, rho, lambda_th,"
            " t_bf, e_mod) overriding system value values (1, 1, 'ИГЭ-1', 'Суглинок', 'LOAM', '#C8B48C', 1.2345678,"
            " 0.123456789, -0.1234567, 12345678.9), (2, 1, 'ИГЭ-2', 'Песок', 'SAND', '#F0E68C', 2, 0.5, -0.1, 100);");
    const QString before = db.scalar("select t::text from geology_ege_catalog t where ege_id = 1");
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    ASSERT_FALSE(project.isEmpty());
    const HostRun run = runHostScript(dir.path(), {
        "VELKA_LOADPROJECT", "@file " + project,
        "VELKA_EGE",
        "@dialog dclick CatalogTable ИГЭ-1",
        "@dialog set name Глина",
        "@dialog click Сохранить",
        "@dialog dclick CatalogTable ИГЭ-2",
        "@dialog set rho 1,95",
        "@dialog click Сохранить",
        "@dialog click CloseBtn",
    });
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("invalid input syntax"))) << run.out.toStdString();
    QString after = db.scalar("select t::text from geology_ege_catalog t where ege_id = 1");
    EXPECT_EQ(after.replace(QStringLiteral("Глина"), QStringLiteral("Суглинок")), before);
    EXPECT_EQ(db.rows("select rho, lambda_th, t_bf, e_mod from geology_ege_catalog order by ege_id"),
              (QStringList{"1.2345678|0.123456789|-0.1234567|12345678.9", "1.95|0.5|-0.1|100"}));
}

// As a user runs it: the inspections exported for the field carry every note
// as the text the sheet holds ("007" is no 7, "1.50" no 1.5, "-0" no 0, 20
// digits no rounded number); the import reads a number column's text as a
// file's number ("1,5") and refuses "inf" and 1e400, naming the record.
TEST(ValueChecks, InspectionNotesLeaveAsTheirTextsAndNumberColumnsTakeOnlyNumbers)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    QTemporaryDir dir;
    const QStringList notes = {"007", "1.50", "-0", "12345678901234567890", "7", "0.1", "1e3", "+5"};
    QStringList rows, sheets;
    for (int i = 0; i < notes.size(); ++i) {
        rows << QStringLiteral("(%1, 'dm', 'ДМ.%1', 'exist', 1)").arg(50 + i);
        sheets << QStringLiteral("(%1, 2, '%2')").arg(50 + i).arg(notes[i]);
    }
    db.exec(QStringLiteral(
                "insert into projects (project_id, name) overriding system value values (1, 'Проект');"
                "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'О', 1);"
                "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 'П', 1);"
                "insert into positions (position_id, subobject_id, position, appearence) overriding system value values (1, 1, 'P1', 1);"
                "insert into dm_elements (element_id, type_id, element_name, state_id, position_id) overriding system value values %1;"
                "insert into ggs_elements (element_id, type_id, element_name, state_id, position_id) overriding system value values"
                " (60, 'ggs', 'ГГС.60', 'exist', 1), (61, 'ggs', 'ГГС.61', 'exist', 1), (62, 'ggs', 'ГГС.62', 'exist', 1);"
                "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
                " (1, 1, '2024-05-01', '2024-05-31', 'C1'), (2, 2, '2024-06-01', '2024-06-30', 'C2');"
                "insert into dm_inspection (element_id, cycle_id, note) values %2;")
                .arg(rows.join(", "), sheets.join(", ")));
    ProjectFileData d = hostProjectData(1);
    d.currentCycleId = 2;
    const QString projectFile = writeHostProject(db, dir.path(), d);
    ASSERT_FALSE(projectFile.isEmpty());
    ASSERT_TRUE(writeAll(dir.filePath("import.json"), R"({"ggs": [{"element_id": 60, "h": "1,5", "note": "1.50"},
                                                                   {"element_id": 61, "h": "inf"},
                                                                   {"element_id": 62, "meas": 1e400}]})"));
    const HostRun r = runHostScript(
        dir.path(), {"VELKA_LOADPROJECT", "@file " + projectFile, "VELKA_EXPORT_INSPECTIONS", "@dialog choose CycleCombo #1",
                     "@dialog click BrowseBtn", "@file " + dir.filePath("out.json"), "@dialog click ExportBtn",
                     "VELKA_IMPORT_INSPECTIONS", "@dialog click BrowseBtn", "@file " + dir.filePath("import.json"),
                     "@dialog click ImportBtn"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();

    const ExchangeRead read = readExchangeFile(dir.filePath("out.json.gz"));
    ASSERT_EQ(read.status, ExchangeRead::Ok) << r.out.toStdString();
    QList<QJsonValue> written;
    collectMember(QJsonDocument::fromJson(read.data).object(), QStringLiteral("note"), &written);
    QStringList texts;
    for (const QJsonValue& v : written)
        // A number stands in the file as its JSON text, which must be the note's.
        texts << (v.isString() ? v.toString()
                               : QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
    texts.sort();
    QStringList expected = notes;
    expected.sort();
    EXPECT_EQ(texts, expected) << read.data.toStdString();
    // A number is written as a number only where it is the same text.
    EXPECT_TRUE(read.data.contains("\"note\": \"007\"") || read.data.contains("\"note\":\"007\"")) << read.data.toStdString();

    EXPECT_EQ(db.rows("select element_id, h, note from ggs_inspection order by element_id"), QStringList{"60|1.5|1.50"});
    const QString nothing = QStringLiteral(". Запись не импортирована, ничего из нее не записано.");
    for (const QString& line :
         {QStringLiteral("Ошибка в группе ggs, запись 2 (element_id: 61): поле h: значение «inf» не является числом") + nothing,
          QStringLiteral("Ошибка в группе ggs, запись 3 (element_id: 62): поле meas: значение «1e400» не является числом") + nothing,
          QStringLiteral("Импорт завершен с ошибками. Записано записей: 1, не записано: 2 (причины выше)")})
        EXPECT_TRUE(r.out.contains(line)) << line.toStdString() << "\n" << r.out.toStdString();
}

// As a user runs it: logger rows without an air temperature ("", "нет", "-")
// are imported with none (NULL), never 0 °C; a measured 0 stays 0.
TEST(ValueChecks, LoggerRowsWithoutAirTemperatureStoreNone)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    projectWithWells(db);
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    const QString csv = dir.filePath("ts.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("Имя;Серийный номер;Дата замера;Время замера;Темп.возд;0.5;1\n"
                               "TS-1;SN-7;05.03.23;07:05;;-1,2;-1.3\n"
                               "TS-2;SN-7;05.03.23;07:10;нет;-2;-1.75\n"
                               "TS-3;SN-7;05.03.23;07:15;-;-2;-1.5\n"
                               "TS-4;SN-7;05.03.23;07:20;0;-2;-1.5\n")
                    .toUtf8());
    }
    const HostRun r = runHostScript(
        dir.path(), {"VELKA_LOADPROJECT", "@file " + project, "VELKA_IMPORT_TS_MEASURE", "@dialog click OpenFileBtn",
                     "@file " + csv, "@dialog choose OperatorCombo Иванов Иван Иванович - Иванов И.И.",
                     "@dialog click BTNOperatorToAll", "@dialog click ImportBtn", "@dialog click Да для всех",
                     "@dialog click CloseBtn"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(db.rows("select element_id, coalesce(t_vozd::text, 'NULL'), meas from ts_meas order by element_id"),
              (QStringList{"21|NULL|0.50:-1.20|1.00:-1.30", "22|NULL|0.50:-2.00|1.00:-1.75", "23|NULL|0.50:-2.00|1.00:-1.50",
                           "24|0|0.50:-2.00|1.00:-1.50"}))
        << r.out.toStdString();
}
