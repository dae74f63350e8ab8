// Every command of the module's command table, run on the loaded project while
// another session keeps the project's tables beyond the bound (locked whole,
// as a long maintenance or ALTER keeps them): a read that failed is never
// taken for no rows. The command ends, names who keeps the tables when
// anything it asked was refused, says nothing of elements "not found", no
// count of a run that looks finished, no server text, and leaves the rows as
// they were. The commands whose happy path reads rows before it writes (the
// syncs, the renumbering, the turns) are run with their answers too.

#include "CommandWalk.h"

#include "app/BoundedCommands.h"
#include "app/CommandTable.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "elements/ElementRecord.h"
#include "support/HostTranscript.h"
#include "support/ScopedPassFile.h"
#include "support/ServerText.h"

#include "nrxdbgate/NrxDbGate.h"
#include "nrxhostgate/colordialogs.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "nrxhostgate/hostinput.h"

#include <QMessageBox>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A run of a command: its row in the table and the answers to its prompts
// (none: every prompt is answered with Esc).
struct Run
{
    std::size_t row;
    QString name;
    std::function<void(HostQueueInput&)> answers;
};

// The block of the element of that id in the drawing; 0 when none.
std::int64_t blockOfElement(const QString& elementId)
{
    NcDbDatabase* drawing = ncdbHostApplicationServices()->workingDatabase();
    NcDbObjectPointer<NcDbBlockTableRecord> space(drawing->modelSpaceId(), NcDb::kForRead);
    if (!space)
        return 0;
    for (const NcDbObjectId& id : space->entityIds())
        if (ElementRecord::fromBlockReference(id).attributes.value(QStringLiteral("element_id")) == elementId)
            return id.handle();
    return 0;
}

// What a command may never say of rows that exist when its read failed.
const QRegularExpression kTakenForNone(QStringLiteral(
    "не найден[аоы]? в базе данных|Имя не найдено|блоков вставлено 0, обновлено 0, заменено 0, удалено 0|"
    "Записано в базу данных блоков: 0 из|В позиции нет элементов"));

} // namespace

TEST_F(CommandWalk, EveryCommandUnderTablesKeptWholeNamesTheHolderAndChangesNothing)
{
    const ScopedPassFile passFile(dir.filePath("pgpass"));
    loadProject();
    if (HasFatalFailure())
        return;
    // The bound kept short: each command meets it as it meets thirty seconds.
    ASSERT_TRUE(sql::exec(projectContext().connection(), QStringLiteral("SET lock_timeout = 300")).commandOk());

    QStringList boxes;
    HostDialogDriver::instance().setHandler([&boxes](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            boxes << box->text();
        HostDialogActions::reject(modal);
        return true;
    });
    HostFileAnswers::instance().setProvider([](const HostFileAnswers::Request&, QString* path) {
        path->clear();
        return true;
    });
    HostColorAnswers::instance().setProvider([](HostColorAnswers::Answer* answer) {
        answer->ok = false;
        return true;
    });

    const QString third = db->scalar("select element_id from dm_elements where element_name = 'ДМ.003'");
    const QMap<QString, QList<std::function<void(HostQueueInput&)>>> happy = {
        {"VELKA_SYNC_DWG_DB",
         {[](HostQueueInput& in) { in.keyword(QStringLiteral("Position")); },
          [](HostQueueInput& in) { in.keyword(QStringLiteral("Drawing")); },
          [](HostQueueInput& in) { in.keyword(QStringLiteral("Dwg")); }}},
        {"VELKA_RENUM", {[&third](HostQueueInput& in) { in.entity(blockOfElement(third)).integer(1); }}},
        {"VELKA_ALIGN_BY_UCS", {[](HostQueueInput& in) { in.enter(); }}},
        {"VELKA_ALIGN_LABELS_BY_UCS", {[](HostQueueInput& in) { in.enter(); }}},
    };
    std::vector<Run> runs;
    for (std::size_t row = 0; row < commandTable().size(); ++row) {
        const QString name = QString::fromLatin1(commandTable()[row].name);
        runs.push_back({row, name, [](HostQueueInput&) {}});
        for (const auto& answers : happy.value(name))
            runs.push_back({row, name, answers});
    }

    const QStringList tables = db->rows("select tablename from pg_tables where schemaname = 'public' order by 1");
    ASSERT_FALSE(tables.isEmpty());
    QStringList quoted;
    for (const QString& table : tables)
        quoted << QStringLiteral("public.\"%1\"").arg(table);
    const QString holder = QStringLiteral("пользователь %1").arg(TestDatabase::server().user);

    for (const Run& run : runs) {
        SCOPED_TRACE(run.name.toStdString());
        const QString before = dumpTables(*db);
        boxes.clear();
        ASSERT_TRUE(sql::exec(db->conn(), QStringLiteral("BEGIN; LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE")
                                              .arg(quoted.join(QStringLiteral(", "))))
                        .commandOk());
        HostQueueInput input;
        run.answers(input);
        HostTranscript out;
        bool refused = false;
        {
            const sql::FailureWatch watch;
            HostInputScope scope(&input);
            boundedCommandHandler(run.row)();
            refused = watch.failed();
        }
        sql::exec(db->conn(), QStringLiteral("ROLLBACK"));
        const QString said = out.text() + QLatin1Char('\n') + boxes.join(QLatin1Char('\n'));
        // A command that asked the server and was refused says why, naming who keeps the tables.
        if (refused) {
            EXPECT_TRUE(said.contains(holder)) << said.toStdString();
        }
        EXPECT_FALSE(said.contains(kTakenForNone)) << said.toStdString();
        EXPECT_FALSE(hasRawServerText(said)) << said.toStdString();
        for (const char* raw : {"canceling statement", "lock timeout", "CONTEXT"})
            EXPECT_FALSE(said.contains(QLatin1String(raw))) << said.toStdString();
        EXPECT_EQ(dumpTables(*db), before) << said.toStdString();
        HostDialogDriver::instance().resetUnanswered();
    }
}
