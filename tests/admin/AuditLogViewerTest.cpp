/*
 * Drives the real viewer form against a test database and checks what the user sees. A test fills
 * audit_log, connects the project context to that database and only then builds a Viewer, which
 * reads through the context's connection. Setting the period alone reads nothing; the apply button
 * does, and from then on a change of group or operation refreshes the table by itself. Message
 * boxes are answered by replies queued before the click that raises them, and are collected for
 * checking afterwards.
 */
#include "AdminTestSupport.h"

#include "core/AdminCommands.h"
#include "core/AuditLogViewerForm.h"
#include "core/Sql.h"
#include "hostqt/qwinwidget.h"
#include "support/HostTranscript.h"
#include "support/ScopedTimeZone.h"
#include "support/WaitUntil.h"
#include "support/NoConnectionText.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTableView>

namespace {

// The viewer, open on the project context's connection.
struct Viewer
{
    Viewer() : wrapper(nullptr), form(&wrapper) { form.show(); }

    template <typename T> T* get(const char* name) { return form.findChild<T*>(QString::fromLatin1(name)); }
    QTableView* events() { return get<QTableView>("EventsView"); }
    void setPeriod(const QDateTime& begin, const QDateTime& end)
    {
        // Only the editors change here; the table follows when apply() is called.
        get<QDateTimeEdit>("DateTimeBegin")->setDateTime(begin);
        get<QDateTimeEdit>("DateTimeEnd")->setDateTime(end);
    }
    // The tests look at the table straight after this call, so they rely on the whole read being
    // done before click() returns.
    void apply() { get<QPushButton>("ApplyPeriodBtn")->click(); }
    void chooseGroup(int row)
    {
        // The group follows the list's current row. The rows used below are 0 for all tables, 1
        // for the structure, 4 for DM and 6 for RP.
        QListView* list = get<QListView>("StructureList");
        list->setCurrentIndex(list->model()->index(row, 0));
    }
    // Shown rows as "table|operation|user", in the view's order.
    QStringList shown()
    {
        // The time column is left out, since most tests log rows relative to now() and could not
        // name the exact text.
        QStringList out;
        const QAbstractItemModel* m = events()->model();
        for (int i = 0; i < m->rowCount(); ++i)
            out << QStringList{m->index(i, 0).data().toString(), m->index(i, 1).data().toString(),
                               m->index(i, 2).data().toString()}
                       .join('|');
        return out;
    }
    // The same in name order, for checks that do not depend on sorting.
    QStringList shownSet()
    {
        QStringList out = shown();
        out.sort();
        return out;
    }
    static QStringList fields(QTableView* view)
    {
        QStringList out;
        for (int i = 0; i < view->model()->rowCount(); ++i)
            out << view->model()->index(i, 0).data().toString() + "=" + view->model()->index(i, 1).data().toString();
        return out;
    }

    // Declared before the form, which is given its address, so it is built first and destroyed
    // last. In the other order a Qt parent would go first and delete its children, and the form is
    // a member, not a heap object.
    QWinWidget wrapper;
    AuditLogViewerForm form;
};

void fillLog(TestDatabase& db)
{
    // The users are numbered from the newest row to the oldest. A period that starts two days ago
    // holds u1 to u3; u4, ten days old, shows only when a test reaches further back.
    db.exec("insert into audit_log (table_name, operation, changed_by, changed_at, old_data, new_data) values "
            "('dm_elements', 'INSERT', 'u1', now() - interval '1 hour', null, '{\"element_name\": \"ДМ.10\", \"x\": 1.5}'),"
            "('rp_elements', 'UPDATE', 'u2', now() - interval '2 hours', '{\"element_name\": \"RP.9\"}', "
            "'{\"element_name\": \"RP.10\"}'),"
            "('dm_elements', 'DELETE', 'u3', now() - interval '3 hours', '{\"element_name\": \"ДМ.9\"}', null),"
            "('ts_elements', 'UPDATE', 'u4', now() - interval '10 days', '{}', '{}')");
}

QDateTime now()
{
    return QDateTime::currentDateTime();
}

} // namespace

TEST(AuditLogViewer, CommandNeedsAConnection)
{
    // No context is connected here, so the command has to answer in the host's transcript instead
    // of opening a dialog. This is why the test needs no database.
    HostTranscript out;
    cmdAuditLog();
    EXPECT_EQ(withoutNoConnectionAdvice(out.text()), "\n Не установлено соединение с базой данных");
}

// The period and the times shown are this computer's local time, whatever
// time zone the server's sessions use (here UTC, five hours behind).
TEST(AuditLogViewer, PeriodAndTimesAreLocal)
{
    VELKA_REQUIRE_DB();
    // A fixed zone away from UTC keeps the test meaningful: on a computer running in UTC, local
    // and server time would agree and a mix-up would not show.
    const velkatest::ScopedTimeZone zone("Asia/Yekaterinburg");
    TestDatabase db;
    db.exec("insert into audit_log (table_name, operation, changed_by, changed_at) values "
            "('cycles', 'INSERT', 'u1', '2024-03-01 10:00:00+00'), ('cycles', 'UPDATE', 'u2', '2024-03-01 12:00:00+00')");
    ContextOnDatabase context(db);
    ASSERT_TRUE(context.connected);
    // The session is put in UTC, so times read or written in the server's zone would come out five
    // hours off.
    ASSERT_TRUE(sql::exec(projectContext().Connection, QStringLiteral("set timezone = 'UTC'")).commandOk());
    Viewer v;
    // In local time this is 09:30 to 10:30 UTC, which holds the row of 10:00 and not that of
    // 12:00. Taken as UTC, the same period would hold neither.
    v.setPeriod(QDateTime(QDate(2024, 3, 1), QTime(14, 30)), QDateTime(QDate(2024, 3, 1), QTime(15, 30)));
    v.apply();
    ASSERT_EQ(v.shown(), QStringList{"cycles|INSERT|u1"});
    EXPECT_EQ(v.events()->model()->index(0, 3).data().toString(), "2024-03-01 15:00:00");
}

// The period shown to the minute ends with its last minute; a read longer
// than a page shows every row once, and a group chosen after it reads that
// group's rows of the same period, counted alike.
TEST(AuditLogViewer, ShowsEveryRowOfThePeriodToTheEndOfItsLastMinute)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    // The named rows sit on the edges: one a millisecond too early, one on the first instant, one
    // in the last millisecond of 11:30 and one on the first instant after it. The other 900 share
    // a single instant, so the time alone cannot tell where one page ends and the next begins.
    db.exec("insert into audit_log (table_name, operation, changed_by, changed_at) values "
            "('cycles', 'INSERT', 'before', '2024-03-01 10:29:59.999+00'), "
            "('cycles', 'INSERT', 'first', '2024-03-01 10:30:00+00'), "
            "('rp_elements', 'DELETE', 'last', '2024-03-01 11:30:59.999+00'), "
            "('cycles', 'INSERT', 'after', '2024-03-01 11:31:00+00'); "
            "insert into audit_log (table_name, operation, changed_by, changed_at) select case when k % 4 = 0 "
            "then 'rp_elements' else 'dm_elements' end, 'UPDATE', 'u' || k, '2024-03-01 11:00:00+00' "
            "from generate_series(1, 900) k");
    ContextOnDatabase context(db);
    ASSERT_TRUE(context.connected);
    Viewer v;
    // As a Russian user's editors show it: to the minute.
    for (const char* name : {"DateTimeBegin", "DateTimeEnd"})
        v.get<QDateTimeEdit>(name)->setDisplayFormat("dd.MM.yyyy H:mm");
    // The rows are logged in UTC while the editors hold local time, so the limits are converted
    // and the test gives the same result in whatever zone it runs.
    v.setPeriod(QDateTime(QDate(2024, 3, 1), QTime(10, 30), Qt::UTC).toLocalTime(),
                QDateTime(QDate(2024, 3, 1), QTime(11, 30), Qt::UTC).toLocalTime());
    v.apply();
    const QStringList all = v.shown();
    // The 900 generated rows plus "first" and "last".
    EXPECT_EQ(all.size(), 902);
    // Each generated row has its own user, so a row read twice at a page edge would make the set
    // smaller than the list.
    EXPECT_EQ(QSet<QString>(all.cbegin(), all.cend()).size(), 902);
    EXPECT_TRUE(all.contains("cycles|INSERT|first"));
    EXPECT_TRUE(all.contains("rp_elements|DELETE|last"));
    EXPECT_EQ(v.get<QProgressBar>("ReadProgress")->value(), 902);

    v.chooseGroup(6);  // RP
    // Every fourth of the 900 rows is in rp_elements, which makes 225, and "last" is the 226th.
    EXPECT_EQ(v.shown().size(), 226);
    EXPECT_TRUE(v.shown().contains("rp_elements|DELETE|last"));
    // The maximum has to drop from 902 to the group's own count, or the bar would stop at a
    // quarter.
    EXPECT_EQ(v.get<QProgressBar>("ReadProgress")->maximum(), 226);
    EXPECT_EQ(v.get<QProgressBar>("ReadProgress")->value(), 226);
    // Both filters hold together and no new apply is needed: of the group's 226 rows one is a
    // deletion.
    v.get<QComboBox>("OperationsCombo")->setCurrentIndex(3);  // DELETE
    EXPECT_EQ(v.shown(), QStringList{"rp_elements|DELETE|last"});
}

TEST(AuditLogViewer, ReadsThePeriodAndFiltersByGroupAndOperation)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    fillLog(db);
    ContextOnDatabase context(db);
    ASSERT_TRUE(context.connected);
    Viewer v;

    EXPECT_EQ(v.form.windowTitle(), "Аудит событий");
    EXPECT_EQ(v.get<QPushButton>("ApplyPeriodBtn")->text(), "Применить\nОбновить");
    const QDateTime end = v.get<QDateTimeEdit>("DateTimeEnd")->dateTime();
    // The form sets its end when it is built, a little before now() is asked here, so a minute of
    // difference is allowed.
    EXPECT_LE(qAbs(end.secsTo(now())), 60);
    EXPECT_EQ(v.get<QDateTimeEdit>("DateTimeBegin")->dateTime(), end.addDays(-1));
    EXPECT_EQ(v.events()->model()->rowCount(), 0) << "nothing is read before the period is applied";
    QComboBox* operations = v.get<QComboBox>("OperationsCombo");
    ASSERT_EQ(operations->count(), 4);
    EXPECT_EQ(operations->itemText(2), "Обновление");
    // The user reads the Russian word, while the item's data keeps the operation as the log writes
    // it.
    EXPECT_EQ(operations->itemData(2).toString(), "UPDATE");
    EXPECT_EQ(v.get<QListView>("StructureList")->model()->rowCount(), 11);

    v.setPeriod(now().addDays(-2), now().addDays(1));
    v.apply();
    EXPECT_EQ(v.shownSet(), QStringList({"dm_elements|DELETE|u3", "dm_elements|INSERT|u1", "rp_elements|UPDATE|u2"}));
    EXPECT_EQ(v.events()->model()->headerData(3, Qt::Horizontal).toString(), "Время");
    // isHidden() tells whether the bar itself was hidden, whatever the state of the windows around
    // it.
    EXPECT_FALSE(v.get<QProgressBar>("ReadProgress")->isHidden());
    EXPECT_EQ(v.get<QProgressBar>("ReadProgress")->value(), 3);

    const struct {
        int group;
        int operation;
        QStringList shown;
    } cases[] = {
        {4, 0, {"dm_elements|DELETE|u3", "dm_elements|INSERT|u1"}},  // DM
        {6, 0, {"rp_elements|UPDATE|u2"}},                            // RP
        {4, 3, {"dm_elements|DELETE|u3"}},                            // DM, DELETE
        {0, 2, {"rp_elements|UPDATE|u2"}},                            // all tables, UPDATE
        {1, 0, {}},                                                   // structure
        {0, 0, {"dm_elements|DELETE|u3", "dm_elements|INSERT|u1", "rp_elements|UPDATE|u2"}},
    };
    // The cases share one viewer, so each starts from the filters of the one before. The last
    // returns to all tables after an empty result, which shows that the filtered rows are not
    // lost.
    for (const auto& c : cases) {
        v.chooseGroup(c.group);
        operations->setCurrentIndex(c.operation);
        EXPECT_EQ(v.shownSet(), c.shown) << c.group << "/" << c.operation;
    }

    // Sorting by a column orders numbers inside the texts by value.
    v.events()->sortByColumn(2, Qt::DescendingOrder);
    EXPECT_EQ(v.shown(), QStringList({"dm_elements|DELETE|u3", "rp_elements|UPDATE|u2", "dm_elements|INSERT|u1"}));

    // The filters stay for the next read; a period that ends before it begins reads nothing.
    v.chooseGroup(4);
    // The operation is still "all" from the last case, so the DM group gives the rows of u1 and
    // u3.
    v.apply();
    EXPECT_EQ(v.shown().size(), 2);
    v.setPeriod(now(), now().addDays(-2));
    v.apply();
    EXPECT_EQ(v.shown(), QStringList());
    EXPECT_TRUE(v.get<QProgressBar>("ReadProgress")->isHidden());
}

TEST(AuditLogViewer, ShowsOldAndNewFieldsOfTheCurrentRow)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    fillLog(db);
    ContextOnDatabase context(db);
    ASSERT_TRUE(context.connected);
    Viewer v;
    v.setPeriod(now().addDays(-2), now().addDays(1));
    v.apply();
    // Sorting by user fixes the row numbers used below: u1 is row 0, u2 row 1 and u3 row 2.
    v.events()->sortByColumn(2, Qt::AscendingOrder);
    QTableView* oldView = v.get<QTableView>("OldDataView");
    QTableView* newView = v.get<QTableView>("NewDataView");

    v.events()->setCurrentIndex(v.events()->model()->index(1, 0));  // u2: an update
    EXPECT_EQ(Viewer::fields(oldView), QStringList({"element_name=RP.9"}));
    EXPECT_EQ(Viewer::fields(newView), QStringList({"element_name=RP.10"}));

    v.events()->setCurrentIndex(v.events()->model()->index(0, 0));  // u1: an insert, no old data
    EXPECT_EQ(Viewer::fields(oldView), QStringList());
    // The headers must outlast the emptying: QStandardItemModel::clear() removes them together
    // with the rows.
    EXPECT_EQ(oldView->model()->headerData(0, Qt::Horizontal).toString(), "Поле");
    EXPECT_EQ(oldView->model()->headerData(1, Qt::Horizontal).toString(), "Значение");
    EXPECT_EQ(Viewer::fields(newView), QStringList({"element_name=ДМ.10", "x=1.5"}));

    v.chooseGroup(1);  // a group change empties the details (no row is left here)
    EXPECT_EQ(Viewer::fields(newView), QStringList());
}

TEST(AuditLogViewer, TruncatingAsksFirst)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    fillLog(db);
    ContextOnDatabase context(db);
    ASSERT_TRUE(context.connected);
    ASSERT_TRUE(projectContext().Superuser);
    Viewer v;
    // Twenty days back takes in the ten-day-old row too, so the table shows all four.
    v.setPeriod(now().addDays(-20), now().addDays(1));
    v.apply();
    ASSERT_EQ(v.shown().size(), 4);

    QVector<SeenBox> boxes;
    // The reply has to be queued before the click, because the box opens and closes within it.
    answerBox(&boxes, "No");
    v.get<QPushButton>("TruncateLogBtn")->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Подтверждение");
    EXPECT_EQ(boxes[0].text, "Вы действительно хотите очистить журнал аудита? Это действие необратимо.");
    EXPECT_EQ(db.scalar("select count(*) from audit_log"), "4");

    // Two replies for one click, used in turn: the first confirms the emptying, the second closes
    // the message that follows. The list keeps growing, so these boxes are numbers 1 and 2.
    answerBox(&boxes, "Yes");
    answerBox(&boxes);
    v.get<QPushButton>("TruncateLogBtn")->click();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[2].title, "Успех");
    EXPECT_EQ(boxes[2].text, "Журнал аудита очищен.");
    // Only the emptying itself stays: who did it and when.
    const QString who = TestDatabase::server().user;
    EXPECT_EQ(db.rows("select table_name, operation, changed_by from audit_log"),
              QStringList({"audit_log|TRUNCATE|" + who}));
    // The table has read the log again by itself, with no click on apply.
    EXPECT_EQ(v.shown(), QStringList({"audit_log|TRUNCATE|" + who}));
}

TEST(AuditLogViewer, SwitchingTheAuditDecidesWhetherChangesAreLogged)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    ContextOnDatabase context(db);
    ASSERT_TRUE(context.connected);
    ASSERT_TRUE(projectContext().AuditEnabled);  // never set: on
    // Statements go through the project's own connection, because that is where the switch takes
    // effect at once; other sessions have to reopen the project first. An insert ends with
    // COMMAND_OK and a select with TUPLES_OK, so both pass, and an insert returns an empty list.
    const auto onContext = [](const QString& statement) {
        PGresult* r = PQexec(projectContext().Connection, statement.toUtf8().constData());
        EXPECT_TRUE(PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK)
            << PQresultErrorMessage(r);
        QStringList rows;
        for (int i = 0; i < PQntuples(r); ++i)
            rows << QString::fromUtf8(PQgetvalue(r, i, 0));
        PQclear(r);
        return rows;
    };
    const auto addDevice = [&](const QString& serial) {
        onContext(QString("insert into devices (name, serial, description) values ('Нивелир', '%1', '')").arg(serial));
    };
    // A closed connection leaves the server's list a little after PQfinish returns (a loaded
    // machine takes longer).
    const auto alone = [&] {
        // The test's own session is left out by its process id, so "0" means that nobody else is
        // in this database.
        return onContext("select count(*) from pg_stat_activity where datname = current_database() "
                         "and pid <> pg_backend_pid()")
               == QStringList({"0"});
    };
    Viewer v;
    QPushButton* toggle = v.get<QPushButton>("ToggleLogBtn");
    EXPECT_FALSE(toggle->isHidden());
    EXPECT_EQ(toggle->text(), "Отключить запись журнала");
    // The switch names the other sessions it finds, so one left over from the setup would add a
    // line to the message checked below.
    ASSERT_TRUE(waitUntil(alone)) << "another session of the project database never ended";

    // Another user of the project database is told to reopen the project.
    const TestDatabase::Server s = db.srv();
    // hostaddr takes a numeric address, which lets the address in the message be compared with
    // s.host.
    PGconn* other = PQconnectdb(QString("hostaddr=%1 port=%2 user=%3 password=%4 dbname=%5")
                                    .arg(s.host, s.port, s.user, s.password, db.name()).toUtf8().constData());
    ASSERT_EQ(PQstatus(other), CONNECTION_OK);
    QVector<SeenBox> boxes;
    answerBox(&boxes);
    toggle->click();
    // Closed only after the click: the session has to be alive while the switch looks for others.
    PQfinish(other);
    EXPECT_FALSE(projectContext().AuditEnabled);
    EXPECT_EQ(toggle->text(), "Включить запись журнала");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Внимание");
    EXPECT_EQ(boxes[0].text, QString("Для того чтобы изменения вступили в силу\nнеобходимо переоткрыть проект на "
                                     "следующих компьютерах:\nПользователь %1  Адрес %2 ")
                                 .arg(s.user, s.host));
    addDevice("off-1");
    EXPECT_EQ(onContext("select new_data->>'serial' from audit_log where table_name = 'devices'"), QStringList());

    // Without other connections there is no message.
    ASSERT_TRUE(waitUntil(alone)) << "another session of the project database never ended";
    // No reply is queued this time, and the box count must stay at 1.
    toggle->click();
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(projectContext().AuditEnabled);
    EXPECT_EQ(toggle->text(), "Отключить запись журнала");
    addDevice("on-1");
    // Only the second device is there: switching the audit on again does not add the change made
    // while it was off.
    EXPECT_EQ(onContext("select new_data->>'serial' from audit_log where table_name = 'devices'"), QStringList({"on-1"}));
}

TEST(AuditLogViewer, AnOrdinaryUserOnlyReads)
{
    VELKA_REQUIRE_DB();
    // Declared before the database, so the role is still there when the database object is
    // destroyed.
    TestRole reader("velka_reader");
    TestDatabase db;
    fillLog(db);
    {
        ContextOnDatabase context(db, reader.name, "secret");
        ASSERT_FALSE(projectContext().Superuser);
        Viewer v;
        EXPECT_TRUE(v.get<QPushButton>("ToggleLogBtn")->isHidden());
        EXPECT_TRUE(v.get<QPushButton>("TruncateLogBtn")->isHidden());

        // Without the right to read the log the table stays as it was, and the user learns why.
        QVector<SeenBox> boxes;
        answerBox(&boxes);
        v.setPeriod(now().addDays(-2), now().addDays(1));
        v.apply();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].title, "Ошибка");
        EXPECT_EQ(boxes[0].text, QStringLiteral("Не удалось прочитать журнал аудита:\nнет прав на чтение журнала аудита "
                                                "(база данных %1): право на чтение дает администратор сервера или "
                                                "владелец проекта")
                                     .arg(db.name()));
        // A refused read must leave neither rows nor a progress bar behind the message.
        EXPECT_EQ(v.shown(), QStringList());
        EXPECT_TRUE(v.get<QProgressBar>("ReadProgress")->isHidden());

        // PostgreSQL checks table rights at each statement, so the viewer already open can read on
        // its next apply without reconnecting.
        db.exec(QString("GRANT SELECT ON audit_log TO %1").arg(reader.quoted()));
        v.apply();
        EXPECT_EQ(v.shown().size(), 3);
        // Still the one box from the refused read, so the successful one raised no message.
        EXPECT_EQ(boxes.size(), 1);
    }
    // PostgreSQL will not drop a role that still holds rights, so the grant is taken back here,
    // after the block has ended the viewer and its context.
    db.exec(QString("REVOKE ALL ON audit_log FROM %1").arg(reader.quoted()));
}
