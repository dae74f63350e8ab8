#include "ReportsFixture.h"

#include "contours/LevelMap.h"
#include "core/LockWaitBound.h"
#include "core/Sql.h"
#include "reports/DeformationExportTemplateClass.h"
#include "reports/ElementListExportTemplateClass.h"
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

// The list of elements recomputes their geometries before it reads them:
// another session that keeps the marks from being written (locked against
// writers, or its rows kept) while they can still be read beyond the bound
// leaves no document of coordinates as they were before, and why is said
// naming the table and who keeps it.
TEST_F(ReportUnderLock, AListOfElementsWhoseGeometriesCannotBeRecomputedWritesNothing)
{
    for (const char* hold : {"LOCK TABLE dm_elements IN SHARE MODE", "SELECT 1 FROM dm_elements FOR UPDATE"}) {
        SCOPED_TRACE(hold);
        db().exec(QStringLiteral("BEGIN; %1").arg(QLatin1String(hold)));
        ASSERT_TRUE(sql::exec(ctx().connection(), QStringLiteral("SET lock_timeout = 200")).commandOk());
        ElementListExportTemplateClass report;
        ASSERT_TRUE(report.selectTemplate(0));
        report.partTable = "projects";
        report.partId = 1;
        const QString path = out("held-list.docx");
        {
            const LockWaitBound command;
            report.exportTo(path);
        }
        db().exec(QStringLiteral("ROLLBACK"));
        sql::exec(ctx().connection(), QStringLiteral("RESET lock_timeout"));
        EXPECT_FALSE(report.lastExportWritten());
        EXPECT_TRUE(report.lastExportQueryFailed());
        EXPECT_FALSE(QFileInfo::exists(path));
        const QString why = report.lastExportError();
        EXPECT_TRUE(why.contains(QStringLiteral("dm_elements держит пользователь %1").arg(TestDatabase::server().user)))
            << why.toStdString();
        for (const char* raw : {"ERROR", "canceling statement", "lock timeout"})
            EXPECT_FALSE(why.contains(QLatin1String(raw))) << why.toStdString();
    }
}
