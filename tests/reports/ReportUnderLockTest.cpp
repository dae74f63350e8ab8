#include "ReportsFixture.h"

#include "contours/LevelMap.h"
#include "core/LockWaitBound.h"
#include "core/Sql.h"
#include "reports/DeformationExportTemplateClass.h"
#include "reports/ReportLegend.h"

#include <QFileInfo>

namespace {

class ReportUnderLock : public ReportsDbTest
{
};

} // namespace

// Another session keeps the marks' measurements whole beyond the bound
// while the report is made: no document is written, and why is said in
// words naming the table and who keeps it, however many reads were waiting.
TEST_F(ReportUnderLock, AReportWhoseTableIsKeptBeyondTheBoundNamesTheHolderAndWritesNothing)
{
    db().exec(QStringLiteral("BEGIN; LOCK TABLE dm_meas IN ACCESS EXCLUSIVE MODE"));
    ASSERT_TRUE(sql::exec(ctx().connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
    DeformationExportTemplateClass report;
    ASSERT_TRUE(report.selectTemplate(0));
    report.cycleTexts = ctx().Cycles;
    report.cycleIds = {1, 2};
    LevelMap scale;
    scale.setEntries({LevelEntry{-5, 0, LevelMap::rgb(255, 0, 0)}, LevelEntry{0, 5, LevelMap::rgb(0, 128, 0)}});
    report.colorScale = scale;
    report.partTable = "projects";
    report.partId = 1;
    const QString path = out("held.docx");
    {
        const LockWaitBound command;
        report.exportTo(path);
    }
    db().exec(QStringLiteral("ROLLBACK"));
    sql::exec(ctx().connection(), QStringLiteral("RESET lock_timeout"));
    EXPECT_FALSE(report.lastExportWritten());
    EXPECT_FALSE(QFileInfo::exists(path));
    const QString why = report.lastExportError();
    EXPECT_TRUE(why.contains(QStringLiteral("таблицу dm_meas держит пользователь %1").arg(TestDatabase::server().user)))
        << why.toStdString();
    for (const char* raw : {"ERROR", "canceling statement", "lock timeout"})
        EXPECT_FALSE(why.contains(QLatin1String(raw))) << why.toStdString();
}
