/*
 * Judges host runs from outside, by exit code, printed text, table rows and the saved drawing.
 * Three runs share one test database and one temporary directory, and their order matters: the
 * first creates the well and its measurement, and the next two repeat the same import commands
 * over the row it left.
 */
#include "support/ElementDrawing.h"
#include "support/LibreCadPlot.h"
#include "support/QtPrinting.h"
#include "nrxdbgate/NrxDbGate.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/TestDatabase.h"
#include "support/RequiredTools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The real host program: a well is inserted, its level imported from a file,
// the drawing saved; a second and third import meet the overwrite question.
TEST(GGSProgram, InsertAWellAndImportItsLevelFromAHostScript)
{
    VELKA_REQUIRE_DB();
    if (!QFile::exists(QStringLiteral(VELKA_MODULE_DIR "/blocks/ggs.dwg")))
        VELKA_SKIP_OR_FAIL("no block drawings beside the module");
    TestDatabase db;
    // Ids are given explicitly so the expected row strings below can name cycle 1, device 1 and
    // performer 1. The March cycle is there to contain the date in the imported file.
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 'Подобъект', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value values (1, 1, 'Позиция 1', 1);"
            "insert into performers (performer_id, fullname, name, post) overriding system value values (1, 'Иванов Иван', 'Иванов И.', '');"
            "insert into devices (device_id, name, serial, description) overriding system value values (1, 'Уровнемер', 'SN1', '');"
            "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
            " (1, 1, '2024-03-01', '2024-03-31', '');");
    QTemporaryDir dir;
    const QString project = writeHostProject(db, dir.path(), 1);
    const QString csv = dir.filePath("levels.csv");
    {
        // The inner scope destroys the QFile, which flushes and closes it before the host opens
        // the path.
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One line covers several conversions: 05.03.24 becomes 2024-03-05 and so falls in cycle
        // 1, "-1,25 м" becomes -1.25, and SN1 resolves to device 1.
        f.write(QStringLiteral("Имя;Дата;Уровень ГВ;SN прибора\nG1;05.03.24;-1,25 м;SN1\n").toUtf8());
    }
    // The file has no performer column, so the script picks one and gives it to all rows. The list
    // ends at the import click, so that a later run can append its answer to the overwrite
    // question before closing the dialog.
    const QStringList import{"VELKA_IMPORT_GGS_MEASURE", "@dialog click OpenFileBtn", "@file " + csv,
                             "@dialog choose OperatorCombo Иванов Иван - Иванов И.", "@dialog click BTNOperatorToAll",
                             "@dialog click ImportBtn"};
    const QString drawingFile = dir.filePath("position.dxf");
    HostRun r = runHostScript(dir.path(), QStringList{"VELKA_LOADPROJECT", "@file " + project, "VELKA_INSERT_GGS",
                                                      QStringLiteral("Нет"), "1,2", "G1", ""}
                                              + import + QStringList{"@dialog click CloseBtn", "QSAVE", "SAVEAS",
                                                                     "@file " + drawingFile});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QString id = db.scalar("select element_id from ggs_elements where element_name = 'G1'");
    ASSERT_FALSE(id.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(db.rows("select element_id, cycle_id, device_id, date, meas, performer_id from ggs_meas"),
              QStringList{QStringLiteral("%1|1|1|2024-03-05|-1.25|1").arg(id)});
    // The total must follow the line for the well. A missing total gives -1, which is not greater
    // than done, so the second check covers both presence and order.
    const int done = r.out.indexOf(QStringLiteral("\nИмпорт измерений для гидрогеологической скважины G1 завершен"));
    EXPECT_GE(done, 0) << r.out.toStdString();
    EXPECT_GT(r.out.indexOf(QStringLiteral("Импорт измерений завершен. В базе данных создано (обновлено) измерений - 1 ")), done);

    // Built without a default drawing, since the contents come from the file read into it.
    NcDbDatabase drawing(false, true);
    ASSERT_EQ(drawing.readDwgFile(drawingFile.toStdWString().c_str()), Nc::eOk);
    const std::vector<NcDbObjectId> refs = modelSpaceReferences(&drawing);
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(layerOf(refs[0]), "KVZ_GGS");
    EXPECT_EQ(attributeText(refs[0], "element_id"), id);

    // Again: "Нет для всех" keeps the row; "Да" updates the same row.
    const QString question = QStringLiteral("Гидрогеологическая скважина G1 уже содержит измерения для заданного цикла.\n"
                                            " Перезаписать данные измерений? ");
    // The value 7 differs from the -1.25 in the file, so a kept row and an overwritten one cannot
    // be confused.
    db.exec("update ggs_meas set meas = 7");
    r = runHostScript(dir.path(), QStringList{"VELKA_LOADPROJECT", "@file " + project} + import +
                                      QStringList{QStringLiteral("@dialog click Нет для всех"), "@dialog click CloseBtn"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(question)) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Импорт измерений завершен. Ничего не изменилось"))) << r.out.toStdString();
    EXPECT_EQ(db.rows("select meas from ggs_meas"), QStringList{"7"});
    r = runHostScript(dir.path(), QStringList{"VELKA_LOADPROJECT", "@file " + project} + import +
                                      QStringList{QStringLiteral("@dialog click Да"), "@dialog click CloseBtn"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    // A single row with the same element id shows an update in place, not a second insert.
    EXPECT_EQ(db.rows("select element_id, meas from ggs_meas"), QStringList{QStringLiteral("%1|-1.25").arg(id)});

    VELKA_EXPECT_LIBRECAD_PLOTS(dir.path(), "position");
}
