// Checks a user runs in the real host program, kept apart from the project's
// tests (ctest -R user_checks): a command does what it said, Esc does nothing,
// and a project brought from elsewhere makes nothing where its file points.

#include "core/ProjectFile.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementKinds.h"
#include "elements/ElementRecord.h"
#include "support/ElementDrawing.h"
#include "support/HostProgramRun.h"
#include "support/HostProject.h"
#include "support/PositionDrawing.h"
#include "support/QtPrinting.h"
#include "support/ServerText.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A project whose position holds DM marks named as given, at (10 i, 0), in
// rows and in the stored drawing (rotated 0.5, the UCS of the drawing turned
// by 0.3).
class UserChecks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        makeProject();
    }

    // A fresh database and folder for the project.
    void makeProject()
    {
        folder = std::make_unique<QTemporaryDir>();
        db = std::make_unique<TestDatabase>();
        position = insertHostPosition(*db);
        projectFile = writeHostProject(*db, dir().path(), position);
        ASSERT_FALSE(projectFile.isEmpty());
    }

    const QTemporaryDir& dir() const { return *folder; }

    void placeMarks(const QStringList& names)
    {
        std::vector<int> ids;
        for (int i = 0; i < names.size(); ++i) {
            ids.push_back(db->scalar(QStringLiteral("INSERT INTO dm_elements (type_id, element_name, state_id, position_id, x, y, z) "
                                                    "VALUES ('dm', '%1', 'exist', %2, %3, 0, 0) RETURNING element_id")
                                         .arg(names[i])
                                         .arg(position)
                                         .arg(10 * i))
                              .toInt());
            db->exec(QStringLiteral("INSERT INTO dm_dynprops (element_id, props) VALUES (%1, '')").arg(ids.back()));
        }
        ASSERT_TRUE(storePositionDrawing(*db, position, dir().filePath("stored.dxf"), [&](NcDbDatabase* drawing) {
            addAllKindBlockDefs(drawing);
            drawing->setUcs(NcGePoint3d(0, 0, 0), NcGeVector3d(std::cos(0.3), std::sin(0.3), 0),
                            NcGeVector3d(-std::sin(0.3), std::cos(0.3), 0));
            for (int i = 0; i < names.size(); ++i) {
                ElementRecord r(0);
                r.setAttribute("element_id", QString::number(ids[size_t(i)]));
                r.setAttribute("name", names[i]);
                r.x = 10 * i;
                r.blockRotation = 0.5;
                insertElementBlock(r);
            }
        }));
        handles.clear();
        for (int i = 0; i < names.size(); ++i)
            handles << dxfEntityHandle(dir().filePath("stored.dxf"), "INSERT", QString(), i);
    }

    HostRun run(const QStringList& lines)
    {
        return runHostScript(dir().path(), QStringList{"VELKA_LOADPROJECT", "@file " + projectFile} + lines);
    }

    QStringList rowNames() const { return db->rows("select element_name from dm_elements order by element_id"); }

    // The mark names of a saved drawing, in drawing order.
    static QStringList drawingNames(const QString& path)
    {
        NcDbDatabase saved(false, true);
        if (saved.readDwgFile(path.toStdWString().c_str()) != Nc::eOk)
            return {QStringLiteral("<unreadable>")};
        NcDbDatabase* previous = ncdbHostApplicationServices()->workingDatabase();
        ncdbHostApplicationServices()->setWorkingDatabase(&saved);
        QStringList names;
        for (const NcDbObjectId& id : modelSpaceReferences(&saved))
            names << attributeText(id, "name");
        ncdbHostApplicationServices()->setWorkingDatabase(previous);
        return names;
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<QTemporaryDir> folder;
    QStringList handles;  // of the marks' blocks, as the drawing keeps them
    QString projectFile;
    int position = -1;
};

} // namespace

// The mark picked takes the number typed, the names keep their digits, a
// forward move is made too, and the last line says how many names changed.
TEST_F(UserChecks, RenumberingKeepsTheNamesFormatAndDoesWhatWasAsked)
{
    struct Case
    {
        QStringList names;
        int picked;
        int number;
        QStringList after;
        QString ending;
    };
    const Case cases[] = {
        {{"ДМ.001", "ДМ.002", "ДМ.003", "ДМ.004", "ДМ.005", "ДМ.006"}, 4, 3,
         {"ДМ.001", "ДМ.002", "ДМ.004", "ДМ.005", "ДМ.003", "ДМ.006"}, "Новые имена элементов (3)"},
        {{"К.01", "К.02", "К.03", "К.04", "К.05", "К.06"}, 1, 5, {"К.01", "К.05", "К.02", "К.03", "К.04", "К.06"},
         "Новые имена элементов (4)"},
        {{"ДМ.1", "ДМ.2", "ДМ.3", "ДМ.4", "ДМ.5", "ДМ.6"}, 1, 5, {"ДМ.1", "ДМ.5", "ДМ.2", "ДМ.3", "ДМ.4", "ДМ.6"},
         "Новые имена элементов (4)"},
        {{"ДМ.001", "ДМ.002", "ДМ.003"}, 1, 7, {"ДМ.001", "ДМ.002", "ДМ.003"},
         "Номер 7 нарушил бы последовательность нумерации! Перенумерация не выполнена."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.join(' ').toStdString() + " → " + std::to_string(c.number));
        makeProject();
        placeMarks(c.names);
        const QString out = dir().filePath("renumbered.dxf");
        const HostRun r = run({"VELKA_RENUM", handles.value(c.picked), QString::number(c.number),
                               "SAVEAS", "@file " + out});
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(c.ending)) << r.out.toStdString();
        EXPECT_EQ(rowNames(), c.after);
        EXPECT_EQ(drawingNames(out), c.after);
    }
}

// Esc at the pick, a pick on nothing of the kind, Esc at the number: nothing
// changes and no server text is printed.
TEST_F(UserChecks, ACancelledRenumberingChangesNothingAndPrintsNoServerText)
{
    const QStringList names{"ДМ.001", "ДМ.002", "ДМ.003"};
    placeMarks(names);
    const QString before = dir().filePath("before.dxf"), after = dir().filePath("after.dxf");
    const HostRun r = run({"SAVEAS", "@file " + before, "VELKA_RENUM", "@cancel", "VELKA_RENUM", handles.value(1), "@cancel",
                           "SAVEAS", "@file " + after});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_FALSE(hasRawServerText(r.out)) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Перенумеровано"))) << r.out.toStdString();
    EXPECT_EQ(rowNames(), names);
    EXPECT_EQ(readFileBytes(before), readFileBytes(after));
}

// Esc at "[Позиции/Чертежу]" of both UCS alignments turns nothing: the saved
// drawing is the same, byte for byte.
TEST_F(UserChecks, EscAtTheAlignmentsQuestionTurnsNothing)
{
    placeMarks({"ДМ.001", "ДМ.002"});
    const QString before = dir().filePath("before.dxf"), after = dir().filePath("after.dxf"),
                  turned = dir().filePath("turned.dxf");
    const HostRun r = run({"SAVEAS", "@file " + before, "VELKA_ALIGN_BY_UCS", "@cancel", "VELKA_ALIGN_LABELS_BY_UCS",
                           "@cancel", "SAVEAS", "@file " + after, "VELKA_ALIGN_BY_UCS", "", "SAVEAS", "@file " + turned});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(readFileBytes(before), readFileBytes(after));
    // The empty answer takes the default the prompt shows, <Позиции>: both marks turn.
    EXPECT_EQ(r.out.count(QStringLiteral("Элементы повернуты по текущей ПСК")), 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Элементы повернуты по текущей ПСК: 2."))) << r.out.toStdString();
    EXPECT_NE(readFileBytes(after), readFileBytes(turned));
}

// A project file copied alone to another folder names its folders beside
// itself ("p", "p/temp", "p/templates"), none of which is there. Nothing is
// made before the user has seen the folders: cancelled, nothing at all; with
// the folders proposed, those are made and the file names them.
TEST_F(UserChecks, ACarriedProjectMakesNothingAtThePathsItsFileNamesUntilSeen)
{
    QFile f(projectFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    f.close();
    text.replace(QRegularExpression(QStringLiteral("<WorkDir Value=\"[^\"]*\"/>")), QStringLiteral("<WorkDir Value=\"p\"/>"));
    text.replace(QRegularExpression(QStringLiteral("<TempDir Value=\"[^\"]*\"/>")), QStringLiteral("<TempDir Value=\"p/temp\"/>"));
    text.replace(QRegularExpression(QStringLiteral("<TemplateDir Value=\"[^\"]*\"/>")),
                 QStringLiteral("<TemplateDir Value=\"p/templates\"/>"));
    ASSERT_TRUE(QDir(dir().path()).mkpath("carried"));
    const QString carried = dir().filePath("carried/p.velka");
    QFile c(carried);
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    c.write(text.toUtf8());
    c.close();

    const HostRun cancelled = runHostScript(dir().path(), {"VELKA_LOADPROJECT", "@file " + carried, "@dialog click Отмена"});
    ASSERT_EQ(cancelled.exitCode, 0) << cancelled.out.toStdString();
    EXPECT_FALSE(cancelled.out.contains(QStringLiteral("Пытаюсь создать"))) << cancelled.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir().filePath("carried/p"))) << cancelled.out.toStdString();

    const HostRun seen =
        runHostScript(dir().path(), {"VELKA_LOADPROJECT", "@file " + carried, "@dialog click Открыть проект"});
    ASSERT_EQ(seen.exitCode, 0) << seen.out.toStdString();
    EXPECT_TRUE(QFileInfo(dir().filePath("carried/p/temp")).isDir()) << seen.out.toStdString();
    QFile written(carried);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("<TempDir Value=\"p/temp\"/>"));
}

// A coordinate system stored in the project, applied with VELKA_SET_UCS, is
// the drawing's current one: the drawing saved next names it, and the
// alignment turns the marks to it.
TEST_F(UserChecks, AnAppliedCoordinateSystemIsTheDrawingsCurrentOne)
{
    placeMarks({"ДМ.001", "ДМ.002"});
    db->exec("insert into ucs_data (ucs_name, ucs_data) values ('Поворот', 'Поворот&100&200&0&0&1&0&-1&0&0')");
    const QString out = dir().filePath("applied.dxf");
    const HostRun r = run({"VELKA_SET_UCS", "@dialog choose UCSList Поворот", "@dialog click OkBtn", "SAVEAS",
                           "@file " + out, "VELKA_ALIGN_BY_UCS", "Чертежу"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("ПСК 'Поворот' успешно добавлен и применен"))) << r.out.toStdString();
    const QString saved = QString::fromUtf8(readFileBytes(out));
    EXPECT_TRUE(saved.contains(QRegularExpression(QStringLiteral("\\$UCSXDIR\\s*\\n\\s*10\\s*\\n\\s*0(\\.0*)?\\s*\\n\\s*20\\s*\\n\\s*1(\\.0*)?\\s"))))
        << saved.left(saved.indexOf("ENDSEC")).toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Элементы повернуты по текущей ПСК: 2."))) << r.out.toStdString();
}

// VELKA_ALIGN_LABELS_BY_UCS turns the labels only: in the drawing saved next
// the marks keep their rotation (0.5) and their labels stand in the UCS's
// direction (0.3). Run again, or VELKA_ALIGN_BY_UCS run twice, the command
// says that it turned nothing more.
TEST_F(UserChecks, TheLabelsAlignmentTurnsTheLabelsOnlyAndCountsWhatItTurned)
{
    placeMarks({"ДМ.001", "ДМ.002"});
    const QString labels = dir().filePath("labels.dxf"), whole = dir().filePath("whole.dxf");
    const HostRun r = run({"VELKA_ALIGN_LABELS_BY_UCS", "Чертежу", "VELKA_ALIGN_LABELS_BY_UCS", "Чертежу", "SAVEAS",
                           "@file " + labels, "VELKA_ALIGN_BY_UCS", "Чертежу", "VELKA_ALIGN_BY_UCS", "Чертежу", "SAVEAS",
                           "@file " + whole});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QStringList said = r.out.split('\n').filter(QStringLiteral("по текущей ПСК"));
    EXPECT_EQ(said, QStringList({QStringLiteral("Подписи элементов повернуты по текущей ПСК: 2."),
                                 QStringLiteral("Подписи элементов повернуты по текущей ПСК: 0."),
                                 QStringLiteral("Элементы повернуты по текущей ПСК: 2."),
                                 QStringLiteral("Элементы повернуты по текущей ПСК: 0.")}))
        << r.out.toStdString();
    struct Saved { QString path; double block; };
    for (const Saved& s : {Saved{labels, 0.5}, Saved{whole, 0.3}}) {
        SCOPED_TRACE(s.path.toStdString());
        NcDbDatabase saved(false, true);
        ASSERT_EQ(saved.readDwgFile(s.path.toStdWString().c_str()), Nc::eOk);
        const std::vector<NcDbObjectId> marks = modelSpaceReferences(&saved);
        ASSERT_EQ(marks.size(), 2u);
        for (const NcDbObjectId& id : marks) {
            NcDbObjectPointer<NcDbBlockReference> ref(id, NcDb::kForRead);
            ASSERT_TRUE(ref);
            EXPECT_NEAR(ref->rotation(), s.block, 1e-9);
            ASSERT_FALSE(ref->attributeIds().empty());
            for (const NcDbObjectId& attributeId : ref->attributeIds()) {
                NcDbObjectPointer<NcDbAttribute> label(attributeId, NcDb::kForRead);
                ASSERT_TRUE(label);
                EXPECT_NEAR(label->rotation(), 0.3, 1e-9);
            }
        }
    }
}
