// Every command of the module's command table, run on a loaded project with
// its position drawing open, answered with Esc at each of its prompts and
// Cancel in each of its dialogs (message boxes, file and colour dialogs
// included): the project's tables and the drawing's bytes stay as they were,
// nothing of the server's own text is printed and no line claims a success; a
// prompt that says Esc gives a list shows it, and the list's Cancel ends the command.

#include "app/CommandTable.h"
#include "app/ModuleEntry.h"
#include "core/ProjectContext.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementRecord.h"
#include "support/ContextConnection.h"
#include "support/ElementDrawing.h"
#include "support/HostProject.h"
#include "support/HostTranscript.h"
#include "support/PositionDrawing.h"
#include "support/QtPrinting.h"
#include "support/ScopedPassFile.h"
#include "support/ServerText.h"
#include "support/TestDatabase.h"

#include "../../host/src/nrxdbgate/DxfWriter.h"

#include "nrxdbgate/NcApDocManager.h"
#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/colordialogs.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "nrxhostgate/hostinput.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Commands that change the drawing or the database without asking anything:
// there is no Esc or Cancel to give them. Each must indeed ask nothing.
const QSet<QString> kActWithoutAsking = {
    "VELKA_SYNC_DB_DWG",      // draws the database's elements into the drawing
    "VELKA_MASK_ATTRIBUTES",  // gives the attributes their background mask
};

// Words of a success: a cancelled command says none of them.
const QRegularExpression kSuccess(QStringLiteral("успешно|Перенумеровано|повернуты по|выровнены по|записан[аы]? в|"
                                                 "сохранен[аы]? с ID|завершен"));

// Each table of the project's schema, its rows as text in one order.
QString dumpTables(TestDatabase& db)
{
    QString dump;
    for (const QString& table : db.rows("select table_name from information_schema.tables where table_schema = 'public' "
                                        "and table_type = 'BASE TABLE' order by table_name"))
        dump += table + QLatin1Char('\n')
            + db.rows(QStringLiteral("select t::text from public.\"%1\" t order by 1").arg(table)).join('\n')
            + QLatin1Char('\n');
    return dump;
}

QByteArray drawingBytes()
{
    NcDbDatabase* drawing = ncdbHostApplicationServices()->workingDatabase();
    return drawing ? NcDbDxfWriter::write(*drawing) : QByteArray();
}

// What a command asked and was refused.
struct Asked
{
    int prompts = 0;
    int dialogs = 0;
    int files = 0;
    int colours = 0;
    int total() const { return prompts + dialogs + files + colours; }
};

class CommandWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELKA_REQUIRE_DB();
        db = std::make_unique<TestDatabase>();
        const QString project = db->scalar("INSERT INTO projects (name) VALUES ('Проект') RETURNING project_id");
        const QString object = db->scalar(
            QStringLiteral("INSERT INTO objects (project_id, object) VALUES (%1, 'О') RETURNING object_id").arg(project));
        const QString sub = db->scalar(
            QStringLiteral("INSERT INTO subobjects (object_id, subobject) VALUES (%1, 'П') RETURNING subobject_id").arg(object));
        position = db->scalar(QStringLiteral("INSERT INTO positions (subobject_id, position) VALUES (%1, 'Позиция') "
                                             "RETURNING position_id")
                                  .arg(sub))
                       .toInt();
        const QString cycle = db->scalar("INSERT INTO cycles (number, date_start, date_end) VALUES (1, '2024-01-01', "
                                         "'2024-01-31') RETURNING cycle_id");
        std::vector<int> ids;
        for (int i = 0; i < 3; ++i) {
            ids.push_back(db->scalar(QStringLiteral("INSERT INTO dm_elements (type_id, element_name, state_id, position_id, "
                                                    "x, y, z) VALUES ('dm', 'ДМ.00%1', 'exist', %2, %3, 0, 0) RETURNING element_id")
                                         .arg(i + 1)
                                         .arg(position)
                                         .arg(10 * i))
                              .toInt());
            db->exec(QStringLiteral("INSERT INTO dm_dynprops (element_id, props) VALUES (%1, '')").arg(ids.back()));
        }
        ASSERT_TRUE(storePositionDrawing(*db, position, dir.filePath("stored.dxf"), [&](NcDbDatabase* drawing) {
            addAllKindBlockDefs(drawing);
            drawing->setUcs(NcGePoint3d(0, 0, 0), NcGeVector3d(0, 1, 0), NcGeVector3d(-1, 0, 0));
            for (int i = 0; i < 3; ++i) {
                ElementRecord r(0);
                r.setAttribute("element_id", QString::number(ids[size_t(i)]));
                r.setAttribute("name", QStringLiteral("ДМ.00%1").arg(i + 1));
                r.x = 10 * i;
                r.blockRotation = 0.5;
                insertElementBlock(r);
            }
            addPolyline(drawing, {{-5, -5}, {30, -5}, {30, 5}, {-5, 5}}, QString(), true);
        }));
        projectFile = writeHostProject(*db, dir.path(), position, cycle.toInt(), cycle.toInt());
        ASSERT_FALSE(projectFile.isEmpty());
    }

    void TearDown() override
    {
        HostDialogDriver::instance().setHandler(nullptr);
        HostFileAnswers::instance().setProvider(nullptr);
        HostColorAnswers::instance().setProvider(nullptr);
        ncrxEntryPoint(2, nullptr);
        ncDocManagerPtr()->closeAllDocuments();
        disconnectContext(projectContext());
    }

    std::unique_ptr<TestDatabase> db;
    QTemporaryDir dir;
    QString projectFile;
    int position = -1;
    int dummyHandle = 0;
};

} // namespace

TEST_F(CommandWalk, EscAndCancelEverywhereChangeNothingAndSayNoSuccess)
{
    const ScopedPassFile passFile(dir.filePath("pgpass"));
    ASSERT_EQ(ncrxEntryPoint(1, &dummyHandle), 0);
    projectContext().ModuleDir = QStringLiteral(VELKA_MODULE_DIR "/");
    {
        HostTranscript loading;
        projectContext().loadProjectFile(projectFile);
        ASSERT_TRUE(projectContext().PositionDrawingOpen) << loading.text().toStdString();
    }

    Asked asked;
    HostDialogDriver::instance().setHandler([&asked](QWidget* modal) {
        ++asked.dialogs;
        HostDialogActions::reject(modal);
        return true;
    });
    HostFileAnswers::instance().setProvider([&asked](const HostFileAnswers::Request&, QString* path) {
        ++asked.files;
        path->clear();
        return true;
    });
    HostColorAnswers::instance().setProvider([&asked](HostColorAnswers::Answer* answer) {
        ++asked.colours;
        answer->ok = false;
        return true;
    });

    QStringList actedWithoutAsking;
    for (const CommandEntry& command : commandTable()) {
        const QString name = QString::fromLatin1(command.name);
        SCOPED_TRACE(name.toStdString());
        const QString tablesBefore = dumpTables(*db);
        const QByteArray drawingBefore = drawingBytes();
        asked = Asked();
        HostQueueInput input;  // empty: every prompt is answered with Esc
        HostTranscript out;
        {
            HostInputScope scope(&input);
            command.handler();
        }
        asked.prompts = input.prompts().size();
        // A prompt that says Esc gives a list ("ESC Список по позиции") shows that list on Esc,
        // and that list's Cancel ends the command: nothing more is asked.
        static const QRegularExpression escList(QStringLiteral("ESC[^)]*список"), QRegularExpression::CaseInsensitiveOption);
        if (!input.prompts().isEmpty() && input.prompts().first().contains(escList)) {
            EXPECT_EQ(asked.prompts, 1) << input.prompts().join(" | ").toStdString();
            EXPECT_EQ(asked.dialogs, 1) << input.prompts().first().toStdString();
        }
        const bool tablesUnchanged = dumpTables(*db) == tablesBefore;
        const bool drawingUnchanged = drawingBytes() == drawingBefore;
        const bool unchanged = tablesUnchanged && drawingUnchanged;
        EXPECT_FALSE(hasRawServerText(out.text())) << out.text().toStdString();
        if (kActWithoutAsking.contains(name)) {
            EXPECT_EQ(asked.total(), 0) << "listed as acting without asking, but asked";
            // The last line's count of blocks changed is true of the drawing,
            // and the database is only read.
            static const QRegularExpression counts(QStringLiteral(
                "блоков вставлено (\\d+), обновлено (\\d+), заменено (\\d+), удалено (\\d+)"));
            const QRegularExpressionMatch m = counts.match(out.text());
            if (m.hasMatch()) {
                int claimed = 0;
                for (int i = 1; i <= 4; ++i)
                    claimed += m.captured(i).toInt();
                EXPECT_EQ(claimed > 0, !drawingUnchanged) << out.text().toStdString();
                EXPECT_TRUE(tablesUnchanged);
            }
            continue;
        }
        if (!unchanged && asked.total() == 0)
            actedWithoutAsking << name;
        EXPECT_TRUE(unchanged) << "asked " << asked.prompts << " prompts, " << asked.dialogs << " dialogs, "
                               << asked.files << " files, " << asked.colours << " colours\n"
                               << out.text().toStdString();
        if (unchanged)
            EXPECT_FALSE(out.text().contains(kSuccess)) << out.text().toStdString();
        HostDialogDriver::instance().resetUnanswered();
    }
    EXPECT_EQ(actedWithoutAsking, QStringList());
}
