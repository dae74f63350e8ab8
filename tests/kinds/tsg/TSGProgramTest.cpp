/*
 * Runs the host program once on a script that goes from an empty catalogue to a saved drawing,
 * then checks what the run left behind: database rows, console output, the project file and the
 * drawing. The test prepares the database, the project file and the CSV first, because the program
 * reads them during the run. Everything it checks afterwards comes from that single run.
 */
#include "support/ElementDrawing.h"
#include "support/LibreCadPlot.h"
#include "support/QtPrinting.h"
#include "core/ProjectContext.h"
#include "core/ProjectFile.h"
#include "nrxdbgate/NrxDbGate.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/TestDatabase.h"
#include "support/RequiredTools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The real host program on an empty catalogue: an entry made in the
// catalogue dialog, three stabilisers placed cyclically and one singly, a
// temperature imported, drawing and project saved.
TEST(TSGProgram, CatalogueInsertionAndImportFromAHostScript)
{
    VELKA_REQUIRE_DB();
    // The insertion needs the block drawings beside the module; tsg.dwg stands for the set, and
    // without it the run is skipped or failed.
    if (!QFile::exists(QStringLiteral(VELKA_MODULE_DIR "/blocks/tsg.dwg")))
        VELKA_SKIP_OR_FAIL("no block drawings beside the module");
    TestDatabase db;
    // Parents come before children, from project to position. Serial SN1 and performer «Иванов
    // Иван» must match the CSV and the script below.
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 'Подобъект', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value values (1, 1, 'Позиция 1', 1);"
            "insert into performers (performer_id, fullname, name, post) overriding system value values (1, 'Иванов Иван', 'Иванов И.', '');"
            "insert into devices (device_id, name, serial, description) overriding system value values (1, 'Термометр', 'SN1', '');"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (1, 1, '2024-03-01', '2024-03-31', '');");
    QTemporaryDir dir;
    // The lambda is called on the spot, so the project data with its numbering is ready before the
    // file is written.
    const QString project = writeHostProject(db, dir.path(), [] {
        // The TSG numbering at "ТСГ." 100 with three digits.
        ProjectFileData d = hostProjectData(1);
        d.enumerators[ProjectContext::TSG] = EnumeratorSettings(QStringLiteral("ТСГ."), 100, 3);
        return d;
    }());
    const QString csv = dir.filePath("temps.csv");
    {
        // The inner block closes the file, and so flushes it, before the host program opens it.
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The two temperatures are written differently on purpose: -21,5 with a decimal comma and
        // -18.25 with a point and a unit. The import must yield -21.5 and -18.25. The date
        // 05.03.24 is day first, 5 March 2024, and falls inside cycle 1.
        f.write(QStringLiteral("Имя;Дата;Температура воздуха;Температура конденсатора;SN прибора\n"
                               "ТСГ.100;05.03.24;-21,5;-18.25 °C;SN1\n").toUtf8());
    }
    const QString drawingFile = dir.filePath("position.dxf");
    // Order matters: the project is loaded first, the catalogue entry exists before the selector
    // needs it, and ТСГ.100 is placed before its temperature is imported. In the cyclic insertion
    // the first two empty strings accept height and depth, and the third ends the loop after the
    // point 3,3. The single insertion answers name, height 2, depth 7 and point in turn.
    const QStringList script{
        "VELKA_LOADPROJECT", "@file " + project,
        "VELKA_TSG_CATALOG", "@dialog click CreateBTN", "@dialog set Name Тип 1", "@dialog set Note X",
        "@dialog set CondensatorArea 0.5", "@dialog click SaveBtn", "@dialog click CloseBtn",
        "VELKA_INSERT_TSGV", QStringLiteral("Да"), "@dialog click OkBtn", "", "", "1,1", "2,2", "3,3", "",
        "VELKA_INSERT_TSGN", QStringLiteral("Нет"), "@dialog click OkBtn", QStringLiteral("ТСГ-А"), "2", "7", "4,4",
        "VELKA_IMPORT_TSG_MEASURE", "@dialog click OpenFileBtn", "@file " + csv,
        "@dialog choose OperatorCombo Иванов Иван - Иванов И.", "@dialog click BTNOperatorToAll",
        "@dialog click ImportBtn", "@dialog click CloseBtn",
        "QSAVE", "VELKA_SAVEPROJECT", "SAVEAS", "@file " + drawingFile};
    const HostRun r = runHostScript(dir.path(), script);
    // A failed run stops the test here with the program's output, since the checks below would
    // only repeat the failure.
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();

    // Name, note and the area 0.5 were entered in the dialog; the two values of 1 and the empty
    // last column were not, so they come from a new entry's defaults.
    EXPECT_EQ(db.rows("select catalog_id, name, note, condensator_area, vaporizer_eff, exchanger_switch, heat_exchange_params"
                      " from tsg_catalog"),
              QStringList{QStringLiteral("1|Тип 1|X|0.5|1|1|")});
    EXPECT_EQ(db.rows("select element_name, type_id, h, e, catalog_id, state_id, position_id from tsg_elements"
                      " join tsg_dynprops using (element_id) order by element_id"),
              (QStringList{QStringLiteral("ТСГ.100|tsg|1|5|1|exist|1"), QStringLiteral("ТСГ.101|tsg|1|5|1|exist|1"),
                           QStringLiteral("ТСГ.102|tsg|1|5|1|exist|1"), QStringLiteral("ТСГ-А|tsg_g|2|7|1|exist|1")}))
        << r.out.toStdString();
    EXPECT_EQ(db.rows("select e.element_name, m.date, m.env_temp, m.exchanger_temp from tsg_meas m"
                      " join tsg_elements e using (element_id)"),
              QStringList{QStringLiteral("ТСГ.100|2024-03-05|-21.5|-18.25")});
    for (const QString& line : {QStringLiteral("\n Выбор 'Да'"), QStringLiteral("\n Выполняем циклическую вставку"),
                                QStringLiteral("ТСГ.100 \n"), QStringLiteral("\n Работаем поштучно"),
                                QStringLiteral("\nИмпорт измерений для термостабилизационного элемента ТСГ.100 завершен")})
        EXPECT_TRUE(r.out.contains(line)) << line.toStdString() << "\n" << r.out.toStdString();

    QFile saved(project);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    ProjectFileData data;
    ASSERT_TRUE(projectfile::read(saved.readAll(), ProjectContext(), &data));
    // Three cyclic names move the counter from 100 to 103, and the typed ТСГ-А does not. Reading
    // it from the file shows that the project was saved after the insertions.
    EXPECT_EQ(data.enumerators[ProjectContext::TSG].counter, 103);

    // Built without default contents and without a document, as a database that is to be filled by
    // reading a file should be.
    NcDbDatabase drawing(false, true);
    ASSERT_EQ(drawing.readDwgFile(drawingFile.toStdWString().c_str()), Nc::eOk);
    const std::vector<NcDbObjectId> refs = modelSpaceReferences(&drawing);
    // Three cyclic blocks and one single one.
    ASSERT_EQ(refs.size(), 4u);
    const QStringList ids = db.rows("select element_id from tsg_elements order by element_id");
    for (size_t i = 0; i < refs.size(); ++i) {
        EXPECT_EQ(layerOf(refs[i]), "KVZ_TSG");
        // The saved blocks come back in the order of their rows, so each one carries the id at its
        // own index.
        EXPECT_EQ(attributeText(refs[i], "element_id"), ids.value(int(i)));
    }
    // The texts are joined without a separator: 1.00, 5.00 and 0.00 give 1.005.000.00.
    EXPECT_EQ(attributeText(refs[0], "h") + attributeText(refs[0], "de") + attributeText(refs[0], "z"), "1.005.000.00");
    EXPECT_EQ(attributeText(refs[3], "h") + attributeText(refs[3], "de"), "2.007.00");

    // Takes the folder and the base name of position.dxf, so the name here must follow the one
    // used for drawingFile.
    VELKA_EXPECT_LIBRECAD_PLOTS(dir.path(), "position");
}
