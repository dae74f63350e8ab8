#include "ReportsFixture.h"

#include "nrxhostgate/hostoutput.h"

#include "contours/LevelMap.h"
#include "reports/CycleMeasurements.h"
#include "reports/DeformationExportTemplateClass.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

// Marks enough for several batches of measurements, each read while the
// rows of the one before are written.
class DeformationReportReads : public ReportsDbTest
{
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        db().exec("insert into dm_elements (element_id, type_id, element_name, state_id, position_id) "
                  "overriding system value select e, 'dm', 'М.' || e, 'exist', 1 + e % 2 "
                  "from generate_series(1001, 2200) e;"
                  "insert into dm_meas (element_id, cycle_id, meas) "
                  "select e, c, 100 + e / 10000.0 from generate_series(1001, 2200) e, generate_series(1, 3) c;");
    }

    // A report of the marks in all three cycles, made once the templates are there.
    DeformationExportTemplateClass& report()
    {
        if (!m_report) {
            m_report = std::make_unique<DeformationExportTemplateClass>();
            EXPECT_TRUE(m_report->selectTemplate(0));
            m_report->cycleTexts = ctx().Cycles;
            m_report->cycleIds = {1, 2, 3};
            m_report->partTable = QStringLiteral("projects");
            m_report->partId = 1;
        }
        return *m_report;
    }

private:
    std::unique_ptr<DeformationExportTemplateClass> m_report;
};

} // namespace

// The reads fail past the first batches: the last batch, asked for while
// the rows of the one before are written, waits for a table another session
// keeps, and is cancelled or its session dropped meanwhile. The user is told
// why, and no document is written, nor one already there touched.
TEST_F(DeformationReportReads, ReadsFailingMidwayWriteNoDocument)
{
    for (const char* stop : {"pg_cancel_backend", "pg_terminate_backend"}) {
        SCOPED_TRACE(stop);
        const QString kept = out(QStringLiteral("kept.docx"));
        QFile earlier(kept);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("прежний отчет");
        earlier.close();
        for (const QString& path : {out(QStringLiteral("fresh.docx")), kept}) {
            ASSERT_TRUE(ctx().reconnect());
            const int session = PQbackendPID(ctx().connection());
            // The marks' rows are printed a tenth at a time: the table is
            // kept from the second tenth of the first batch, before the last
            // batch is asked for, and the read stopped in the second batch.
            const int listener = HostOutput::instance().addListener([&](const QString& text) {
                if (text.contains(QStringLiteral("элемент 240 из")))
                    db().exec(QStringLiteral("begin; lock table dm_meas in access exclusive mode"));
                else if (text.contains(QStringLiteral("элемент 720 из")))
                    db().exec(QStringLiteral("select %1(%2)").arg(QString::fromLatin1(stop)).arg(session));
            });
            report().exportTo(path);
            HostOutput::instance().removeListener(listener);
            db().exec(QStringLiteral("rollback"));
            EXPECT_FALSE(report().lastExportWritten());
            EXPECT_FALSE(report().lastExportError().isEmpty());
        }
        EXPECT_FALSE(QFileInfo::exists(out(QStringLiteral("fresh.docx"))));
        QFile after(kept);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(after.readAll()), QStringLiteral("прежний отчет"));
    }
}

// Without the failure the same marks are all written, each with its own
// elevations, whichever batch they were read in.
TEST_F(DeformationReportReads, EveryBatchGivesItsOwnMarks)
{
    const QString path = out(QStringLiteral("all.docx"));
    report().exportTo(path);
    ASSERT_TRUE(report().lastExportWritten()) << report().lastExportError().toStdString();
    const QStringList rows = tableRows(path, QStringLiteral("Деформационная марка"));
    for (int mark : {1001, 1500, 1501, 2001, 2199, 2200}) {
        const QString elevation = QString::number(100 + mark / 10000.0, 'f', 4);
        const QString name = QStringLiteral("М.%1").arg(mark);
        const auto row = std::find_if(rows.cbegin(), rows.cend(),
                                      [&](const QString& r) { return r.section(QLatin1Char('|'), 1, 1) == name; });
        ASSERT_NE(row, rows.cend()) << mark;
        EXPECT_EQ(row->section(QLatin1Char('|'), 2, 4), QStringList({elevation, elevation, elevation}).join('|'))
            << row->toStdString();
    }
}

// The reading that counts in each cycle asked for, in the order asked: the
// later of two in one cycle, even an empty one, later by its date before its
// id (one without a date the earliest, the infinite dates the farthest);
// none for an empty value, the server's NaN or infinity, a cycle without
// readings or a mark not listed.
TEST_F(DeformationReportReads, TheLatestReadingOfEachCycleAskedFor)
{
    db().exec("insert into dm_meas (element_id, cycle_id, meas) values (11, 1, 100.0), (11, 3, 100.0), "
              " (11, 1, 100.5), (11, 1, 100.25), (12, 1, 100.0), (12, 3, 99.9999), (12, 2, 100.0), (12, 2, null), "
              " (13, 1, 'NaN'), (13, 2, 'Infinity'), (13, 3, '-Infinity');"
              "insert into dm_meas (element_id, cycle_id, meas, date) values (14, 1, 100.1, '2020-05-01'), "
              " (14, 1, 100.2, '2020-04-01'), (14, 2, 100.4, '1999-12-31'), (14, 2, 100.3, null), "
              " (14, 3, 100.5, 'infinity'), (14, 3, 100.6, '2000-01-01'), (14, 3, 100.7, '-infinity')");
    using Values = QVector<std::optional<double>>;
    const std::optional<double> none;
    const struct
    {
        int mark;
        Values values; // in cycles 3, 1, 2, 3
    } cases[] = {{11, {100.0, 100.25, none, 100.0}},
                 {12, {99.9999, 100.0, none, 99.9999}},
                 {13, {none, none, none, none}},
                 {14, {100.5, 100.1, 100.4, 100.5}},
                 {1001, {100.1001, 100.1001, 100.1001, 100.1001}},
                 {2200, {100.22, 100.22, 100.22, 100.22}},
                 {999, {none, none, none, none}}};
    for (int batch : {1, 2, 500}) {
        CycleMeasurements measurements(ctx().connection(), "dm_meas", "meas_dm_id", {11, 12, 13, 14, 1001, 2200},
                                       {3, 1, 2, 3}, batch);
        Values values;
        for (const auto& c : cases) {
            measurements.latest(c.mark, values);
            EXPECT_EQ(values, c.values) << c.mark << " batch " << batch;
        }
    }
}
