#include "AdminTestSupport.h"

#include "core/AuditLogPages.h"
#include "support/ScopedTimeZone.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// The keys of every page of a read, and whether any came twice.
QStringList readAll(auditlog::Pages& pages, int limit)
{
    QStringList keys;
    while (!pages.atEnd()) {
        const sql::Result r = pages.next(limit);
        EXPECT_TRUE(r.tuplesOk()) << pages.error().toStdString();
        if (!r.tuplesOk())
            break;
        EXPECT_LE(r.rows(), limit);
        for (int i = 0; i < r.rows(); ++i)
            keys << r.text(i, 6);
    }
    return keys;
}

} // namespace

// A period shown to the minute runs from the start of its first minute to
// the end of its last, half-open; an editor that shows seconds gives whole
// seconds.
TEST(AuditLogPages, TheShownPeriodEndsWithItsLastMinute)
{
    const QDateTime begin(QDate(2024, 3, 1), QTime(14, 30, 45, 500));
    const QDateTime end(QDate(2024, 3, 1), QTime(15, 30, 12, 250));
    const auditlog::Period minutes = auditlog::shownPeriod(begin, end, QStringLiteral("dd.MM.yyyy H:mm"));
    EXPECT_EQ(minutes.from, QDateTime(QDate(2024, 3, 1), QTime(14, 30)));
    EXPECT_EQ(minutes.until, QDateTime(QDate(2024, 3, 1), QTime(15, 31)));
    const auditlog::Period seconds = auditlog::shownPeriod(begin, end, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    EXPECT_EQ(seconds.from, QDateTime(QDate(2024, 3, 1), QTime(14, 30, 45)));
    EXPECT_EQ(seconds.until, QDateTime(QDate(2024, 3, 1), QTime(15, 30, 13)));
    const QDateTime lastOfDay(QDate(2024, 12, 31), QTime(23, 59, 30));
    EXPECT_EQ(auditlog::shownPeriod(lastOfDay, lastOfDay, QStringLiteral("H:mm")).until,
              QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
}

// Under every pattern the server gives the rows a search of the pattern in
// the table name and in the operation gives (as the viewer's groups mean it),
// counted as many as read, each once, in the order logged; the period keeps
// its first instant and leaves out the instant its end names; many rows of
// one instant (one statement's) page by their keys.
TEST(AuditLogPages, RowsAndCountsOfThePeriodUnderEveryFilter)
{
    VELKA_REQUIRE_DB();
    const velkatest::ScopedTimeZone zone("Asia/Yekaterinburg");
    TestDatabase db;
    db.exec("insert into audit_log (audit_id, table_name, operation, changed_by, changed_at, new_data) "
            "overriding system value values "
            "(1, 'dm_elements', 'INSERT', 'a', '2024-03-01 09:29:59.999999+00', '{\"x\": 1}'),"  // before
            "(2, 'dm_elements', 'INSERT', 'b', '2024-03-01 09:30:00+00', '{\"x\": 2}'),"         // first instant
            "(3, 'rp_elements', 'UPDATE', 'c', '2024-03-01 09:45:00+00', null),"
            "(4, 'tss_elements', 'DELETE', 'd', '2024-03-01 09:50:00+00', null),"
            "(5, 'ts_meas', 'UPDATE', 'e', '2024-03-01 09:55:00+00', null),"
            "(6, 'positions_files', 'UPDATE', 'f', '2024-03-01 10:00:00+00', null),"
            "(7, 'objects', 'DELETE', 'g', '2024-03-01 10:30:59.999999+00', null),"            // last instant
            "(8, 'dm_elements', 'DELETE', 'h', '2024-03-01 10:31:00+00', null)");              // after
    // One statement's rows: one instant, keys not in the order of insertion.
    db.exec("insert into audit_log (audit_id, table_name, operation, changed_by, changed_at) "
            "overriding system value select 100 + (k * 37) % 50, case when k % 3 = 0 then 'dm_meas' else "
            "'igs_elements' end, case when k % 2 = 0 then 'UPDATE' else 'INSERT' end, 'many', "
            "'2024-03-01 10:10:00+00' from generate_series(0, 49) k");
    const QStringList all = db.rows("select audit_id || '|' || table_name || '|' || operation from audit_log "
                                    "where audit_id between 2 and 7 or audit_id >= 100 order by changed_at, audit_id");
    // Local time, five hours ahead: the shown period is 14:30 to 15:30.
    const auditlog::Period period = auditlog::shownPeriod(QDateTime(QDate(2024, 3, 1), QTime(14, 30, 40)),
                                                          QDateTime(QDate(2024, 3, 1), QTime(15, 30, 5)),
                                                          QStringLiteral("dd.MM.yyyy H:mm"));
    const QStringList tablePatterns = {".*", "projects|subobjects|objects", "positions|positions.+", "dm_.+",
                                       "ts_.+", "rp_.+", "igs_.+", "tss_.+", "tsg_.+"};
    const QStringList operationPatterns = {".*", "INSERT", "UPDATE", "DELETE"};
    for (const QString& tables : tablePatterns)
        for (const QString& operations : operationPatterns) {
            QStringList expected;
            for (const QString& row : all) {
                const QStringList f = row.split('|');
                if (QRegularExpression(tables).match(f[1]).hasMatch()
                    && QRegularExpression(operations).match(f[2]).hasMatch())
                    expected << f[0];
            }
            for (int limit : {1, 7, 1000}) {
                auditlog::Pages pages(db.conn(), period, tables, operations);
                EXPECT_EQ(pages.count(), expected.size()) << tables.toStdString() << " " << operations.toStdString();
                EXPECT_EQ(readAll(pages, limit), expected)
                    << tables.toStdString() << " " << operations.toStdString() << " pages of " << limit;
            }
        }

    // A period that ends before it begins holds nothing.
    auditlog::Pages none(db.conn(), {period.until, period.from}, ".*", ".*");
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(readAll(none, 10), QStringList());
}

// The patterns are searched in the names unanchored and case-sensitively:
// a group's pattern finds its tables wherever it lies in the name, and a
// name or operation written in other letters is not found.
TEST(AuditLogPages, PatternsAreSearchedUnanchoredAndCaseSensitively)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    db.exec("insert into audit_log (audit_id, table_name, operation, changed_by, changed_at) overriding system value "
            "values (1, 'dm_elements', 'INSERT', 'u', '2024-03-01 10:01+00'), "
            "(2, 'rp_elements', 'UPDATE', 'u', '2024-03-01 10:02+00'), "
            "(3, 'elements_ts_links', 'DELETE', 'u', '2024-03-01 10:03+00'), "
            "(4, 'tss_elements', 'UPDATE', 'u', '2024-03-01 10:04+00'), "
            "(5, 'subobjects', 'INSERT', 'u', '2024-03-01 10:05+00'), "
            "(6, 'positions_attributes', 'UPDATE', 'u', '2024-03-01 10:06+00'), "
            "(7, 'states', 'DELETE', 'u', '2024-03-01 10:07+00'), "
            "(8, 'DM_ELEMENTS', 'update', 'u', '2024-03-01 10:08+00')");
    const auditlog::Period period{QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC),
                                  QDateTime(QDate(2024, 3, 1), QTime(11, 0), Qt::UTC)};
    const QStringList every = {"dm_elements", "rp_elements", "elements_ts_links", "tss_elements", "subobjects",
                               "positions_attributes", "states", "DM_ELEMENTS"};
    const struct {
        const char* tables;
        const char* operations;
        QStringList shown;
    } cases[] = {
        {"", "", every},
        {".*", ".*", every},
        {"dm_.+", ".*", {"dm_elements"}},
        {"ts_.+", ".*", {"elements_ts_links"}},
        {"tss_.+", ".*", {"tss_elements"}},
        {"projects|subobjects|objects", ".*", {"subobjects"}},
        {"positions|positions.+|contours|contours.+", ".*", {"positions_attributes"}},
        {".*", "UPDATE", {"rp_elements", "tss_elements", "positions_attributes"}},
        {"_elements", "UPDATE", {"rp_elements", "tss_elements"}},
        {"cycles|devices|states", "DELETE", {"states"}},
        {"nothing", ".*", {}},
    };
    for (const auto& c : cases) {
        auditlog::Pages pages(db.conn(), period, QString::fromUtf8(c.tables), QString::fromUtf8(c.operations));
        QStringList shown;
        while (!pages.atEnd()) {
            const sql::Result r = pages.next(100);
            ASSERT_TRUE(r.tuplesOk()) << pages.error().toStdString();
            for (int i = 0; i < r.rows(); ++i)
                shown << r.text(i, 0);
        }
        EXPECT_EQ(shown, c.shown) << c.tables << " / " << c.operations;
    }
}

// A refused read says why in the system's words: a lost session as the
// module says it, a refusal not known here with the server's message as
// details (the viewer's own patterns never fail; a broken one stands in).
TEST(AuditLogPages, ARefusedReadIsSaidInTheSystemsWords)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const auditlog::Period period{QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC),
                                  QDateTime(QDate(2024, 3, 1), QTime(11, 0), Qt::UTC)};
    {
        auditlog::Pages broken(db.conn(), period, "(", ".*");
        EXPECT_EQ(broken.count(), -1);
        EXPECT_TRUE(broken.error().startsWith("сервер отказал.\nПодробности (сообщение сервера): ")) << broken.error().toStdString();
        EXPECT_TRUE(broken.error().contains("invalid regular expression")) << broken.error().toStdString();
    }
    const TestDatabase::Server s = db.srv();
    PGconn* conn = sql::connect(s.host, s.port, db.name(), s.user, s.password);
    db.scalar(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(PQbackendPID(conn)));
    auditlog::Pages lost(conn, period, ".*", ".*");
    EXPECT_FALSE(lost.next(10).tuplesOk());
    EXPECT_TRUE(lost.atEnd());
    EXPECT_TRUE(lost.error().startsWith("Соединение с сервером базы данных потеряно: ")) << lost.error().toStdString();
    PQfinish(conn);
}

// The server reads a page through the index of the period, whatever part of
// the period it lies in.
TEST(AuditLogPages, APageIsReadThroughThePeriodsIndex)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    db.exec("insert into audit_log (table_name, operation, changed_by, changed_at) select 'dm_elements', 'UPDATE', "
            "'u', timestamptz '2024-01-01 00:00+00' + k * interval '5 minutes' from generate_series(1, 20000) k; "
            "analyze audit_log");
    const QString period = "changed_at >= '2024-01-01 00:00+00' and changed_at < '2025-01-01 00:00+00' "
                           "and table_name ~ '.*' and operation ~ 'UPDATE'";
    for (const QString& after : {QString(), QString(" and (changed_at, audit_id) > ((select l.changed_at from "
                                                     "audit_log l where l.audit_id = 10000), 10000)")}) {
        const QString plan = db.rows("explain select * from audit_log where " + period + after
                                     + " order by changed_at, audit_id limit 1000")
                                 .join('\n');
        EXPECT_TRUE(plan.contains("audit_log_period_idx")) << plan.toStdString();
        EXPECT_FALSE(plan.contains("Sort")) << plan.toStdString();
    }
}
