// The cost of an import's line does not grow with the position's size: every
// measurement import of the command table reads a file naming each mark of a
// small and of a large position without looking for any name element by
// element, and sends as many statements reading it and giving every row its
// performer ("Все") for either. Counted, not timed.

#include "MeasuresFixture.h"

#include "app/CommandTable.h"
#include "measures/KindMeasure.h"
#include "measures/MeasureImportDialog.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/MeasureImportKinds.h"
#include "support/StatementCounter.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include <vector>

namespace {

void (*handlerOf(const QString& name))()
{
    for (const CommandEntry& e : commandTable())
        if (name == QLatin1String(e.name))
            return e.handler;
    return nullptr;
}

const MeasureImportKindCase* caseOf(const QString& command)
{
    for (const MeasureImportKindCase& c : measureImportKindCases())
        if (command == QLatin1String(c.command))
            return &c;
    return nullptr;
}

struct Read
{
    int rows = -1;
    int found = -1;  // rows whose element was found
    int scans = -1;
    long readStatements = -1;
    long allStatements = -1;  // of "Все" with the performer
};

// Runs the command on a fresh position of `marks` marks and reads, in the
// dialog it opens, a file naming every mark in each of three cycles and then
// one name no mark has.
Read readThroughCommand(const MeasureImportKindCase& kind, void (*handler)(), int marks)
{
    ContextRestorer restore;
    TestDatabase db;
    db.exec(kind.setup(marks, 3));
    ProjectContext& ctx = projectContext();
    db.pointAt(ctx);
    ctx.Connected = ctx.reconnect();
    ctx.PositionID = 1;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.csv"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(kind.file(marks, 3) + (kind.line(QStringLiteral("Нет-такого"), QDate(2023, 1, 12), 0) + '\n').toUtf8());
    file.close();

    Read read;
    HostDialogDriver::instance().answerNext([&](QWidget* window) {
        if (auto* dialog = qobject_cast<MeasureImportDialog*>(window)) {
            {
                StatementCounter statements(projectContext().connection());
                dialog->openFile(path);
                read.readStatements = statements.count();
            }
            {
                auto* performers = dialog->findChild<QComboBox*>(QStringLiteral("OperatorCombo"));
                performers->setCurrentIndex(performers->findData(1));
                StatementCounter statements(projectContext().connection());
                dialog->findChild<QToolButton*>(QStringLiteral("BTNOperatorToAll"))->click();
                read.allStatements = statements.count();
            }
            read.rows = dialog->records().size();
            read.found = 0;
            for (const KindMeasure* record : dialog->records())
                read.found += record->elementId > 0;
            read.scans = dialog->lastElementScans();
        }
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
    });
    handler();
    HostDialogDriver::instance().clearAnswers();
    return read;
}

} // namespace

TEST(ImportCostPerLine, EveryMeasurementImportFindsEachMarkWithoutScanningThePosition)
{
    VELKA_REQUIRE_DB();
    const QStringList commands = measureImportCommands();
    ASSERT_GE(commands.size(), 6) << commands.join(QLatin1Char(' ')).toStdString();
    for (const QString& command : commands) {
        SCOPED_TRACE(command.toStdString());
        const MeasureImportKindCase* kind = caseOf(command);
        ASSERT_TRUE(kind) << "the import has no case in tests/support/MeasureImportKinds.cpp";
        std::vector<Read> reads;
        for (const int marks : {10, 1000}) {
            SCOPED_TRACE(marks);
            const Read read = readThroughCommand(*kind, handlerOf(command), marks);
            EXPECT_EQ(read.rows, 3 * marks + 1);
            EXPECT_EQ(read.found, 3 * marks);
            // Only the name no mark has is looked for element by element.
            EXPECT_EQ(read.scans, 1);
            reads.push_back(read);
        }
        EXPECT_EQ(reads[1].readStatements, reads[0].readStatements);
        EXPECT_EQ(reads[1].allStatements, reads[0].allStatements);
    }
}
