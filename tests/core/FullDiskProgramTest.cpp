// Saving on a full disk in the real host program: the project file, a CSV
// export and a report keep what they held, and the command line says why
// nothing was written.

#include "support/RequiredTools.h"
#include "support/FullDisk.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/PositionDrawing.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Seeds a small database, writes a host project from it, and puts that project, an older CSV and
// an older report on a separately mounted disk. The disk is then filled, and one host run tries to
// overwrite all three. The checks afterwards compare the bytes on the disk with what was placed
// there and look for each refusal, with its reason, in the run's output.
TEST(FullDiskProgram, ProjectCsvAndReportKeepTheirFilesAndSayWhy)
{
    VELKA_REQUIRE_DB();
    QTemporaryDir dir;
    velkatest::FullDisk disk(dir.filePath("full"));
    if (!disk.mounted())
        VELKA_SKIP_OR_FAIL("no right to mount a file system here");
    TestDatabase db;
    // Explicit ids need "overriding system value" on identity columns, and the later rows refer to
    // them. Each measurement date lies inside its cycle, and the mark drops 0.003 every 30 days (1
    // January, 31 January, 1 March), so the script's prediction date, 31 March, is one more such
    // step.
    db.exec("insert into projects (project_id, name) overriding system value values (1, 'Проект');"
            "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'Объект', 1);"
            "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values"
            " (1, 1, 'Подобъект', 1);"
            "insert into positions (position_id, subobject_id, position, appearence) overriding system value values"
            " (1, 1, 'Позиция 1', 1);"
            "insert into cycles (cycle_id, number, date_start, date_end) overriding system value values"
            " (1, 1, '2024-01-01', '2024-01-15'), (2, 2, '2024-01-16', '2024-02-15'), (3, 3, '2024-02-16', '2024-03-15');"
            "insert into dm_elements (element_id, type_id, element_name, state_id, position_id) overriding system value"
            " values (21, 'dm', 'ДМ.001', 'exist', 1);"
            "insert into dm_meas (element_id, cycle_id, date, meas) values (21, 1, '2024-01-01', 100.000),"
            " (21, 2, '2024-01-31', 99.997), (21, 3, '2024-03-01', 99.994);");
    const QString written = writeHostProject(db, dir.path(), 1, 1, 3);
    ASSERT_FALSE(written.isEmpty());
    const QDir shipped(QStringLiteral(VELKA_MODULE_DIR "/templates"));
    for (const QString& name : shipped.entryList(QDir::Files))
        QFile::copy(shipped.filePath(name), dir.filePath("templates/" + name));

    // The project file, an earlier export and an earlier report lie on the
    // disk that is then filled.
    const QString project = disk.filePath("p.velka");
    const QString csv = disk.filePath("prognosis.csv");
    const QString report = disk.filePath("report.docx");
    // Read once from the copy outside the full disk, so the same bytes serve for placing the file
    // and for the comparison after the run.
    const QByteArray projectBytes = readFileBytes(written);
    ASSERT_TRUE(disk.place("p.velka", projectBytes));
    ASSERT_TRUE(disk.place("prognosis.csv", QStringLiteral("Имя;Дата;Отметка;SN прибора\nДМ.001;01.03.2024;99.9900;1").toUtf8()));
    ASSERT_TRUE(disk.place("report.docx", "an earlier report"));
    // Must follow the placing of all three files, which need room themselves.
    ASSERT_TRUE(disk.fill());

    // One process makes all three attempts, so a refused save must leave the host able to go on to
    // the next command.
    const HostRun r = runHostScript(dir.path(),
        {"VELKA_LOADPROJECT", "@file " + project, "VELKA_SAVEPROJECT",
         "VELKA_DEFORMATION_PREDICTION", "@dialog set PredictionDate 2024-03-31", "@dialog click ExportBTN",
         "@dialog click Отмена", "@file " + csv, "@dialog click OK", "@dialog click CloseBtn",
         "VELKA_REPORTS", QStringLiteral("@dialog choose DocumentList Табл.верт.перемещений"),
         "@dialog click GenerateBTN", "@file " + report, QStringLiteral("@dialog click Отмена")});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    // The system's reason is expected in English, on its own line directly after the module's
    // message.
    const QString full = QStringLiteral("\nNo space left on device");

    EXPECT_EQ(readFileBytes(project), projectBytes);
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nНе удалось записать файл проекта %1").arg(project) + full))
        << r.out.toStdString();

    EXPECT_EQ(readFileBytes(csv), QStringLiteral("Имя;Дата;Отметка;SN прибора\nДМ.001;01.03.2024;99.9900;1").toUtf8());
    // Checked first without the reason, so a failure tells a missing message from a missing
    // reason.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Не удалось записать файл измерений %1").arg(csv)));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Не удалось записать файл измерений %1").arg(csv) + full))
        << r.out.toStdString();

    EXPECT_EQ(readFileBytes(report), "an earlier report");
    EXPECT_TRUE(r.out.contains(QStringLiteral("Документ '%1' не создан").arg(report) + full)) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Генерация документа '%1' завершена").arg(report)));

    // Hidden entries are listed so that .filler is counted and a leftover temporary file, even a
    // dotted one, breaks the exact match.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{".filler", "p.velka", "prognosis.csv", "report.docx"}));
}
