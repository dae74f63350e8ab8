/*
 * Runs the import of levelling measurements end to end: a scripted host process opens the import
 * dialog, reads a CSV file and writes to a test database, and the tests then check both the
 * printed text and the stored rows. RpProject prepares the database, the project file and two CSV
 * files, and importRun turns one pass through the dialog into script lines. The scripts load the
 * project first, because the import command opens nothing without a connection. One test plays a
 * second user on the test's own connection while the host runs in the background.
 */
#include "measures/MeasureImportWriter.h"
#include "support/HostProject.h"
#include "support/HostProgramRun.h"
#include "support/SessionWaits.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Two title lines, then rows that differ on purpose: a two-digit year, a decimal comma with a
// unit, and both separators in the precision. Only the first two rows reach the table. RP3 belongs
// to the other position, and the last RP1 row has a word where the elevation should be.
const QString kFile = QStringLiteral(
    "Ведомость нивелирования\n"
    "Имя;Дата;Отметка;Точность;SN прибора\n"
    "RP1;17.05.24;12,345 м;0.002;SN1\n"
    "RP2;18.05.2024;13.1;0,003;SN1\n"
    "RP3;18.05.2024;1.0;0.001;SN1\n"
    "RP1;20.06.2024;нет;0.004;SN1\n");

// An empty text counts as a failure too, since the write then returns 0.
bool writeText(const QString& path, const QString& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) > 0;
}

// A project file on a test database: position P1 with RP1 and RP2, RP3 in P2,
// device SN1, one performer, cycles C1 (May 2024) and C2 (June 2024).
struct RpProject
{
    TestDatabase db;
    QTemporaryDir dir;
    QString projectFile;

    // Returns false when the project file or either CSV could not be written, so callers assert on
    // it before running a script. "overriding system value" lets the inserts fix the ids, and the
    // expected rows below rely on them: 21 is RP1, 22 is RP2, and 1 is cycle C1.
    bool make()
    {
        db.exec("insert into projects (project_id, name) overriding system value values (1, 'Проект');"
                "insert into objects (object_id, project_id, object, appearence) overriding system value values (1, 1, 'О', 1);"
                "insert into subobjects (subobject_id, object_id, subobject, appearence) overriding system value values (1, 1, 'П', 1);"
                "insert into positions (position_id, subobject_id, position, appearence) overriding system value values"
                " (1, 1, 'P1', 1), (2, 1, 'P2', 2);"
                "insert into rp_elements (element_id, type_id, element_name, state_id, position_id) overriding system value values"
                " (21, 'rp_gl', 'RP1', 'exist', 1), (22, 'rp_gl', 'RP2', 'exist', 1), (23, 'rp_gl', 'RP3', 'exist', 2);"
                "insert into cycles (cycle_id, number, date_start, date_end, description) overriding system value values"
                " (1, 1, '2024-05-01', '2024-05-31', 'C1'), (2, 2, '2024-06-01', '2024-06-30', 'C2');"
                "insert into devices (device_id, name, serial, description) overriding system value values (1, 'Нивелир', 'SN1', '');"
                "insert into performers (performer_id, fullname, name, post) overriding system value values (1, 'Иванов Иван', 'Иванов И.', '')");
        projectFile = writeHostProject(db, dir.path(), 1);
        if (projectFile.isEmpty())
            return false;
        // The second file differs only in RP1's elevation. An overwrite therefore shows as 12.35
        // in the table, while an untouched row would still read 12.345.
        QString again = kFile;
        again.replace(QStringLiteral("12,345 м"), QStringLiteral("12,350 м"));
        return writeText(dir.filePath("rp.csv"), kFile) && writeText(dir.filePath("rp2.csv"), again);
    }

    // Script lines for one pass through the dialog. The file names no performer, so the script
    // picks one by its place in the list and applies it to the rows before importing. Pass an
    // answer, as the text of a button, only when the import is expected to ask; without it the
    // script goes from the import straight to closing the dialog.
    QStringList importRun(const char* file, const char* answer = nullptr) const
    {
        QStringList lines{"VELKA_IMPORT_RP_MEASURE", "@dialog click OpenFileBtn", "@file " + dir.filePath(file),
                          "@dialog choose OperatorCombo #1", "@dialog click BTNOperatorToAll", "@dialog click ImportBtn"};
        if (answer)
            lines << QStringLiteral("@dialog click ") + QString::fromUtf8(answer);
        lines << "@dialog click CloseBtn";
        return lines;
    }
};

} // namespace

TEST(RpImportProgram, ThreeImportsOfTheSameMeasurements)
{
    VELKA_REQUIRE_DB();
    RpProject project;
    ASSERT_TRUE(project.make());
    // All three imports run in one host process. The first finds an empty table and asks nothing,
    // the second overwrites, and the third is told to leave the stored rows alone.
    QStringList script{"VELKA_LOADPROJECT", "@file " + project.projectFile};
    script << project.importRun("rp.csv") << project.importRun("rp2.csv", "Да для всех")
           << project.importRun("rp2.csv", "Нет для всех");
    const HostRun r = runHostScript(project.dir.path(), script);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();

    // The third import reads the same file as the second, so these rows cannot tell whether it
    // wrote. The "nothing changed" line checked below does that.
    EXPECT_EQ(project.db.rows("select element_id, cycle_id, device_id, performer_id, date, meas, precis from rp_meas "
                              "order by element_id"),
              (QStringList{"21|1|1|1|2024-05-17|12.35|0.002", "22|1|1|1|2024-05-18|13.1|0.003"}));
    const QString written = QStringLiteral("\nИмпорт измерений для репера RP1 завершен"
                                           "\nИмпорт измерений для репера RP2 завершен"
                                           "\nИмпорт измерений завершен. В базе данных создано (обновлено) измерений - 2 ");
    // Each search starts where the previous match ended, which proves the order: two imports that
    // wrote two rows each, then one that wrote none.
    const int first = r.out.indexOf(written);
    ASSERT_GE(first, 0) << r.out.toStdString();
    const int second = r.out.indexOf(written, first + written.size());
    ASSERT_GT(second, first) << r.out.toStdString();
    const QString nothing = QStringLiteral("\nИмпорт измерений завершен. Ничего не изменилось");
    EXPECT_GT(r.out.indexOf(nothing, second + written.size()), second) << r.out.toStdString();
    // Two questions for three imports, since the first had nothing stored to ask about. One
    // question covers both May rows, hence "2 строки".
    EXPECT_EQ(r.out.count(QStringLiteral("Репер RP1, RP2 уже содержат измерения для заданного цикла (2 строки файла).")), 2)
        << r.out.toStdString();
}

// While another user's import of the same cycle is being written, an import
// asks its questions first and only then waits, saying whose import it waits
// for; then it writes what was answered.
TEST(RpImportProgram, AnImportAsksFirstAndSaysWhoseImportItWaitsFor)
{
    VELKA_REQUIRE_DB();
    RpProject project;
    ASSERT_TRUE(project.make());
    // This first import stores the rows that the later one has to ask about.
    HostRun r = runHostScript(project.dir.path(),
                              QStringList{"VELKA_LOADPROJECT", "@file " + project.projectFile} + project.importRun("rp.csv"));
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();

    // The other user's import holds the cycle (the test stands in for its host,
    // marking the cycle as imported into as an import does).
    TestDatabase& db = project.db;
    // The mark, the row lock and the application name set with "set local" last until the commit
    // below, so the transaction has to stay open while the host is running.
    db.exec("begin");
    // The expected message takes this name apart: "engineer" is reported as the user's name and
    // "field" as the computer.
    db.exec("set local application_name = 'Velka engineer@field'");
    db.exec(QStringLiteral("select pg_advisory_xact_lock_shared(%1, 1)").arg(MeasureImportWriter::kImportMark));
    // This row lock conflicts with another session's lock of the same strength on cycle 1, but
    // still lets foreign key checks against the cycle pass.
    db.exec("select 1 from cycles where cycle_id = 1 for no key update");
    // Started without waiting for its end, because the host can only finish after this test
    // commits.
    std::unique_ptr<QProcess> host = startHostScript(
        project.dir.path(),
        QStringList{"VELKA_LOADPROJECT", "@file " + project.projectFile} + project.importRun("rp2.csv", "Да для всех"));
    ASSERT_TRUE(host);
    // The callback reports that the host has ended, so the wait need not go on for a process that
    // is no longer there.
    const bool waited = sessionsWaitForLocks(db, 1, {}, [&] { return hostEnded(*host); });
    // Commit comes before the assertions: it frees the host to finish, and its output is then at
    // hand if the check on waiting fails.
    db.exec("commit");
    r = finishHostRun(*host);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    ASSERT_TRUE(waited) << "the import never waited for the held cycle\n" << r.out.toStdString();
    // The position of the question must be smaller than that of the waiting notice. A missing
    // notice gives -1 and fails the second check.
    const int asked = r.out.indexOf(QStringLiteral("Репер RP1, RP2 уже содержат измерения для заданного цикла (2 строки файла)."));
    const int told = r.out.indexOf(QStringLiteral("\nИзмерения цикла (id=1) сейчас записывает пользователь velka_test "
                                                  "(по словам его программы: engineer, компьютер field): импорт ждет, "
                                                  "пока тот закончит."));
    EXPECT_GE(asked, 0) << r.out.toStdString();
    EXPECT_GT(told, asked) << r.out.toStdString();
    // 12.35 comes from the second file, so the "yes to all" given before the wait was still
    // applied after it.
    EXPECT_EQ(db.rows("select element_id, meas from rp_meas order by element_id"), (QStringList{"21|12.35", "22|13.1"}));
}

// No project is loaded here, so no database is required. The command prints its message and the
// host still exits with 0.
TEST(RpImportProgram, WithoutAConnectionNothingOpens)
{
    QTemporaryDir dir;
    const HostRun r = runHostScript(dir.path(), {"VELKA_IMPORT_RP_MEASURE"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\n Не установлено соединение с базой данных"))) << r.out.toStdString();
}
