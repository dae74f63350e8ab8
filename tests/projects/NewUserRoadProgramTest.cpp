// The road of a new user in the real host program, from an empty server to a
// first report: a project database made by the wizard, its tree, the
// catalogues, marks drawn into the position, their measurements imported,
// the palettes and a report, and the project loaded again.

#include "ProjectFixture.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "docx/DocxZip.h"
#include "support/ElementDrawing.h"
#include "support/HostProgramRun.h"
#include "support/RequiredTools.h"

#include "NrxDbGate.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QUrl>

#include <quazip/quazip.h>

namespace {

// A file that can't be opened reads as empty, so the checks on its content below fail by
// themselves when the host never wrote it.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A .docx is a zip archive, and this unpacks one named part of it. If the archive doesn't open,
// the result stays empty and the text checks on it fail.
QByteArray docxPart(const QString& path, const QString& part)
{
    QuaZip zip(path);
    QByteArray bytes;
    if (zip.open(QuaZip::mdUnzip))
        DocxZip::readEntry(zip, part, bytes);
    return bytes;
}

// The database the wizard creates, dropped when the test ends however it ends.
struct CreatedDatabase
{
    TestDatabase::Server server = TestDatabase::server();
    // The process id and a random number from 0 to 99999 keep runs that share a server apart, for
    // example velka_road_4211_57. The name has to be free, because the wizard is to create this
    // database itself.
    QString name = QStringLiteral("velka_road_%1_%2")
                       .arg(QString::number(QCoreApplication::applicationPid()),
                            QString::number(QRandomGenerator::global()->bounded(100000)));
    ProjectContext ctx;

    // Call this after the host script has run: until the wizard has created the database there is
    // nothing under this name to connect to.
    bool connect()
    {
        ctx.SQLHost = server.host;
        ctx.SQLPort = server.port;
        ctx.SQLUser = server.user;
        ctx.SQLPass = server.password;
        ctx.SQLDatabase = name;
        return ctx.reconnect();
    }
    // Gives one string per row with the cells joined by '|', so that a whole result can be
    // compared with a QStringList. Rows keep the order of the query, so a query that can return
    // several needs an "order by". A '|' inside a value is not escaped.
    QStringList rows(const QString& statement)
    {
        QStringList out;
        const sql::Result r = sql::exec(ctx.Connection, statement);
        for (int row = 0; row < r.rows(); ++row) {
            QStringList cells;
            for (int col = 0; col < r.columns(); ++col)
                cells << r.text(row, col);
            out << cells.join('|');
        }
        return out;
    }
    ~CreatedDatabase()
    {
        // The context is turned away from the database before the drop, because PostgreSQL refuses
        // to drop a database that has sessions on it. FORCE ends sessions left by others, such as
        // a host that died halfway, and IF EXISTS covers a run that stopped before the wizard
        // created anything.
        ctx.SQLHost.clear();
        ctx.reconnect();
        TestDatabase::execMaintenance(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
    }
};

} // namespace

TEST(NewUserRoadProgram, FromAnEmptyServerToAFirstReport)
{
    // Both gates stand before CreatedDatabase, whose construction asks for the server and whose
    // destructor runs a statement on it.
    VELKA_REQUIRE_DB();
    if (!QFile::exists(QStringLiteral(VELKA_MODULE_DIR "/blocks/dm.dwg")))
        VELKA_SKIP_OR_FAIL("no block drawings beside the module");
    CreatedDatabase created;
    const TestDatabase::Server& s = created.server;
    // The directory and all files in it go when the test ends, which is why the checks print the
    // host's output and file contents on failure.
    QTemporaryDir dir;
    const QString project = dir.filePath("road.velka");
    const QString measures = dir.filePath("dm.csv");
    {
        // The inner block closes the file, and so flushes it, before the host program reads it.
        QFile f(measures);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each date falls within one of the two cycles made in the script, March and June, and
        // 1234 is the serial of the device made there. The marks move by 99.995 - 100.000 = -5 mm
        // and 101.252 - 101.250 = +2 mm, the values the report is checked for. The third mark
        // drawn, ДМ.102, gets no measurement.
        f.write(QStringLiteral("Имя;Дата;Отметка;SN прибора\n"
                               "ДМ.100;15.03.24;100,000;1234\nДМ.101;15.03.24;101,250;1234\n"
                               "ДМ.100;15.06.24;99,995;1234\nДМ.101;15.06.24;101,252;1234\n")
                    .toUtf8());
    }
    const QString summary = dir.filePath("summary.csv");
    const QString report = dir.filePath("def.docx");
    const QString urls = dir.filePath("urls.txt");

    // The steps build on each other, so their order matters. The position is made current before
    // marks are drawn, as they are expected to belong to it. Cycles, device and performer exist
    // before the import, whose rows are expected to refer to them. An "@" line answers what the
    // command or click before it opened, so "@file" follows the step that asks for a path. The
    // project is saved before it is loaded again, or the current position and cycles would be
    // missing from its file.
    const HostRun r = runHostScript(dir.path(), {
        // An empty server: the wizard makes the project database and file.
        "VELKA_NEW_PROJECT",
        "@dialog set SQL_host " + s.host,
        "@dialog set SQL_port " + s.port,
        "@dialog set Username " + s.user,
        "@dialog set Password " + s.password,
        "@dialog set Database " + created.name,
        "@dialog click btn_testconnect",
        "@dialog click NextBtn",
        QStringLiteral("@dialog set ProjectName Дорога"),
        "@dialog set ProjectCode R-1",
        QStringLiteral("@dialog set ProjectOrganization Изыскатель"),
        "@dialog click NextBtn",
        "@dialog click btn_OpenProject",
        "@file " + project,
        "@dialog click CreateBtn",
        QStringLiteral("@dialog click Закрыть"),
        // The tree: an object, a subobject and a position, named in place.
        "VELKA_PROJECT_EXPLORER",
        QStringLiteral("@window choose Состав/ProjectTreeView Дорога"),
        QStringLiteral("@window click Состав/create_btn"),
        QStringLiteral("@window edit Состав/ProjectTreeView \"Новый объект\" Насыпь"),
        QStringLiteral("@window choose Состав/ProjectTreeView Насыпь"),
        QStringLiteral("@window click Состав/create_btn"),
        QStringLiteral("@window edit Состав/ProjectTreeView \"Новый подобъект\" Участок 1"),
        QStringLiteral("@window choose Состав/ProjectTreeView Участок 1"),
        QStringLiteral("@window click Состав/create_btn"),
        QStringLiteral("@window edit Состав/ProjectTreeView \"Новая позиция\" ПК 10"),
        QStringLiteral("@window choose Состав/ProjectTreeView ПК 10"),
        QStringLiteral("@window menu Состав/ProjectTreeView Установить текущей"),
        // The catalogues: two cycles, a device and a performer.
        "@window click Циклы измерений/CreateBTN",
        "@dialog set CycleNumber 1",
        "@dialog set DateBegin 2024-03-01",
        "@dialog set DateEnd 2024-03-31",
        QStringLiteral("@dialog set Description весна"),
        "@dialog click SaveBtn",
        "@window click Циклы измерений/CreateBTN",
        "@dialog set CycleNumber 2",
        "@dialog set DateBegin 2024-06-01",
        "@dialog set DateEnd 2024-06-30",
        QStringLiteral("@dialog set Description лето"),
        "@dialog click SaveBtn",
        QStringLiteral("@window choose Циклы измерений/Cycles 1 - 01.03.24 - 31.03.24 - весна"),
        QStringLiteral("@window menu Циклы измерений/Cycles Установить исходным"),
        QStringLiteral("@window choose Циклы измерений/Cycles 2 - 01.06.24 - 30.06.24 - лето"),
        QStringLiteral("@window menu Циклы измерений/Cycles Установить текущим"),
        "@window click Оборудование/CreateBTN",
        QStringLiteral("@dialog set Name Нивелир"),
        "@dialog set Serial 1234",
        "@dialog click SaveBtn",
        "@window click Исполнители/CreateBTN",
        QStringLiteral("@dialog set Name Петров П."),
        QStringLiteral("@dialog set FullName Петров Пётр"),
        "@dialog click SaveBtn",
        // Three marks in the position's drawing, saved.
        "VELKA_INSERT_DM", QStringLiteral("Да"), "", "10,20", "30,20", "50,20", "",
        "QSAVE",
        // The measurements of both cycles from one file.
        "VELKA_IMPORT_DM_MEASURE",
        "@dialog click OpenFileBtn", "@file " + measures,
        QStringLiteral("@dialog choose OperatorCombo Петров Пётр - Петров П."),
        "@dialog click BTNOperatorToAll",
        "@dialog click ImportBtn",
        // Nothing to compare the first cycle with: all imported as they are.
        QStringLiteral("@dialog click Да для всех"),
        "@dialog click CloseBtn",
        // The palettes show what was made.
        "VELKA_ELEMENT_LIST",
        QStringLiteral("@window choose ElementCombo Деформационные марки"),
        QStringLiteral("@window choose ElementsModel ДМ.101"),
        // The passport: the position's settlement criterion, which the summary analyses by.
        "VELKA_POSITION_PROPS",
        "@dialog set AverageDiff 10",
        QStringLiteral("@dialog click Применить"),
        QStringLiteral("@dialog click Отмена"),
        "VELKA_POSITION_SUMMARY",
        QStringLiteral("@dialog menu PositionList Экспорт в CSV"), "@file " + summary,
        "@dialog click OkBtn",
        // The first report.
        "VELKA_REPORTS",
        QStringLiteral("@dialog choose DocumentList Табл.верт.перемещений"),
        "@dialog click GenerateBTN", "@file " + report,
        QStringLiteral("@dialog click Отмена"),
        // The current position and cycles live in the project file until it is saved.
        "VELKA_SAVEPROJECT",
        // Loaded again in the same session.
        "VELKA_LOADPROJECT", "@file " + project,
        "SAVEAS", "@file " + dir.filePath("same-session.dxf"),
    }, {"--opened-urls", urls}, 240000);
    // Everything below reads what the script left behind, so a failed run stops here with the
    // host's output instead of a chain of follow-on failures.
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    ASSERT_TRUE(created.connect()) << r.out.toStdString();

    // Comparing the whole list also catches a second object or position made by mistake. The inner
    // joins drop a position that isn't linked to its subobject and object.
    EXPECT_EQ(created.rows("select o.object, s.subobject, p.position from positions p join subobjects s using (subobject_id)"
                           " join objects o using (object_id)"),
              QStringList{QStringLiteral("Насыпь|Участок 1|ПК 10")});
    // The id is given by the database, so it is read back and put into the expectations below.
    // value(0) yields an empty string when there is no row, where an index would be out of range.
    const QString position = created.rows("select position_id from positions").value(0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Установлена текущая позиция ID: %1 '").arg(position))) << r.out.toStdString();
    // The database gives ISO dates, while the script picks the same cycles by their list text,
    // such as 01.03.24 - 31.03.24.
    EXPECT_EQ(created.rows("select number, date_start, date_end, description from cycles order by number"),
              (QStringList{QStringLiteral("1|2024-03-01|2024-03-31|весна"), QStringLiteral("2|2024-06-01|2024-06-30|лето")}));
    EXPECT_EQ(created.rows("select name, serial from devices"), QStringList{QStringLiteral("Нивелир|1234")});
    EXPECT_EQ(created.rows("select name, fullname from performers"), QStringList{QStringLiteral("Петров П.|Петров Пётр")});
    // The marks are named in the order their points were entered, counting from ДМ.100. This is
    // what lets the names in the measurement file find them.
    EXPECT_EQ(created.rows("select element_name, position_id, x, y from dm_elements order by element_name"),
              (QStringList{QStringLiteral("ДМ.100|%1|10|20").arg(position), QStringLiteral("ДМ.101|%1|30|20").arg(position),
                           QStringLiteral("ДМ.102|%1|50|20").arg(position)}));
    // Four rows, one per mark and cycle: the cycle follows from the date, the device from the
    // serial, and 99,995 has become the number 99.995. The same list is compared again after the
    // project is reloaded.
    const QStringList measured = {QStringLiteral("ДМ.100|1|2024-03-15|100|Нивелир|Петров П."),
                                  QStringLiteral("ДМ.100|2|2024-06-15|99.995|Нивелир|Петров П."),
                                  QStringLiteral("ДМ.101|1|2024-03-15|101.25|Нивелир|Петров П."),
                                  QStringLiteral("ДМ.101|2|2024-06-15|101.252|Нивелир|Петров П.")};
    // Device and performer are joined with left joins, so a measurement imported without one shows
    // up as an empty cell instead of vanishing from the result. Ordering by mark name and cycle
    // number matches the expected list.
    const QString measuredQuery = QStringLiteral(
        "select e.element_name, c.number, m.date, m.meas, d.name, p.name from dm_meas m join dm_elements e using (element_id)"
        " join cycles c using (cycle_id) left join devices d using (device_id) left join performers p using (performer_id)"
        " order by 1, 2");
    EXPECT_EQ(created.rows(measuredQuery), measured) << r.out.toStdString();

    // One row with the 10 entered in the passport, tied to the position that was current when the
    // dialog was opened.
    EXPECT_EQ(created.rows("select position_id, averagediff from positions_attributes"),
              QStringList{QStringLiteral("%1|10").arg(position)});
    // Attributes given, no wells: no thermal state; settlements within the criterion.
    EXPECT_TRUE(QTextCodec::codecForName("Windows-1251")->toUnicode(readFile(summary))
                    .startsWith(QStringLiteral("Насыпь;Участок 1;ПК 10;Да;--;Р;")))
        << readFile(summary).constData();

    EXPECT_TRUE(r.out.contains(QStringLiteral("Генерация документа '%1' завершена").arg(report))) << r.out.toStdString();
    // The main text of a Word document is in this part. The search runs on its raw XML, so a value
    // split over several text runs would not be found.
    const QString document = QString::fromUtf8(docxPart(report, QStringLiteral("word/document.xml")));
    // The settlements are in mm with a sign and one decimal: (99.995 - 100.000) * 1000 is -5.0 and
    // (101.252 - 101.250) * 1000 is +2.0. Each text is looked for on its own, so its place in the
    // table isn't checked.
    for (const char* text : {"ПК 10", "ДМ.100", "99.995", "-5.0", "ДМ.101", "101.252", "+2.0"})
        EXPECT_TRUE(document.contains(QString::fromUtf8(text))) << text;
    // Compared in encoded form, since a file URL may hold percent-encoded characters that the
    // plain path doesn't.
    EXPECT_TRUE(readFile(urls).contains(QUrl::fromLocalFile(report).toEncoded()));

    // Loaded again: the rows, the position's drawing with its marks and the report are all there.
    const QString drawingFile = dir.filePath("reloaded.dxf");
    // A second run of the host starts with nothing in memory, so whatever it shows must come from
    // the project file and the database. The reload within one session is checked separately at
    // the end.
    const HostRun again = runHostScript(dir.path(), {"VELKA_LOADPROJECT", "@file " + project,
                                                     "SAVEAS", "@file " + drawingFile});
    ASSERT_EQ(again.exitCode, 0) << again.out.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral("Успешная загрузка проекта %1").arg(project))) << again.out.toStdString();
    // The wording differs from the message of the first run: here the position is restored from
    // the project, not chosen in the tree.
    EXPECT_TRUE(again.out.contains(QStringLiteral("Установлена текущая позиция проекта ID: %1 'ПК 10'").arg(position)))
        << again.out.toStdString();
    const QByteArray projectText = readFile(project);
    // Ordered by cycle number, so index 0 is the cycle set as base and index 1 the one set as
    // current.
    const QStringList cycleIds = created.rows("select cycle_id from cycles order by number");
    // Guards the indexing below, which would be out of range if a cycle were missing.
    ASSERT_EQ(cycleIds.size(), 2);
    EXPECT_TRUE(projectText.contains(QStringLiteral("<BaseCycleID Value=\"%1\"/>").arg(cycleIds[0]).toUtf8()))
        << projectText.constData();
    EXPECT_TRUE(projectText.contains(QStringLiteral("<CurrentCycleID Value=\"%1\"/>").arg(cycleIds[1]).toUtf8()));
    // Loading the project must neither change nor duplicate measurements.
    EXPECT_EQ(created.rows(measuredQuery), measured);
    // Created without default contents and without a document, so that what is found in it comes
    // from the file read next.
    NcDbDatabase drawing(false, true);
    ASSERT_EQ(drawing.readDwgFile(drawingFile.toStdWString().c_str()), Nc::eOk) << again.out.toStdString();
    const std::vector<NcDbObjectId> refs = modelSpaceReferences(&drawing);
    // One block reference per mark. A reload that drew the marks again over the saved ones would
    // give 6.
    ASSERT_EQ(refs.size(), 3u) << again.out.toStdString();
    QStringList names;
    // The names are collected in model space order and compared as a list, so the marks must also
    // keep the order in which they were drawn.
    for (const NcDbObjectId& ref : refs)
        names << attributeText(ref, "name");
    EXPECT_EQ(names, (QStringList{"ДМ.100", "ДМ.101", "ДМ.102"}));

    // The drawing saved after the reload in the first run, where the position's marks had already
    // been in use. Again 3 references are expected, neither lost nor doubled.
    NcDbDatabase sameSession(false, true);
    ASSERT_EQ(sameSession.readDwgFile(dir.filePath("same-session.dxf").toStdWString().c_str()), Nc::eOk) << r.out.toStdString();
    EXPECT_EQ(modelSpaceReferences(&sameSession).size(), 3u) << r.out.toStdString();
    // Loading the project again must leave the finished report on disk.
    EXPECT_TRUE(QFile::exists(report));
}
