#include "AdminTestSupport.h"

#include "core/AdminCommands.h"
#include "core/AdminForm.h"
#include "core/LockWaitBound.h"
#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"
#include "support/WaitUntil.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>

namespace {

// The buttons and lists of an administration window, by their names.
struct AdminWindow
{
    template <typename T> T* get(const char* name) { return root->findChild<T*>(QString::fromLatin1(name)); }
    void set(const char* name, const QString& text) { get<QLineEdit>(name)->setText(text); }
    void press(const char* name) { get<QPushButton>(name)->click(); }

    // The test's server speaks no TLS: the connection is protected as the
    // mode given says ("prefer" takes a plain one); an empty mode leaves the
    // dialog's.
    void connectAs(const QString& user, const QString& password, const QString& mode = QStringLiteral("prefer"))
    {
        const TestDatabase::Server s = TestDatabase::server();
        set("hostEdit", s.host);
        set("portEdit", s.port);
        set("userEdit", user);
        set("passEdit", password);
        if (!mode.isEmpty()) {
            QComboBox* modes = get<QComboBox>("sslModeCombo");
            modes->setCurrentIndex(modes->findData(mode));
        }
        press("connectBtn");
    }
    void connectAsTestUser() { connectAs(TestDatabase::server().user, TestDatabase::server().password); }

    QStringList users()
    {
        QStringList out;
        QAbstractItemModel* m = get<QListView>("usersList")->model();
        for (int i = 0; i < m->rowCount(); ++i)
            out << m->index(i, 0).data().toString();
        return out;
    }
    bool selectUser(const QString& name)
    {
        QListView* list = get<QListView>("usersList");
        const int row = users().indexOf(name);
        if (row >= 0)
            list->setCurrentIndex(list->model()->index(row, 0));
        return row >= 0;
    }
    int dbRowOf(const QString& name)
    {
        QAbstractItemModel* m = get<QTableView>("dbTable")->model();
        for (int i = 0; i < m->rowCount(); ++i)
            if (m->index(i, 0).data().toString() == name)
                return i;
        return -1;
    }
    // The cells of a database's row; empty when it is not listed.
    QStringList dbRow(const QString& name)
    {
        const int row = dbRowOf(name);
        QStringList out;
        QAbstractItemModel* m = get<QTableView>("dbTable")->model();
        for (int c = 0; row >= 0 && c < m->columnCount(); ++c)
            out << m->index(row, c).data().toString();
        return out;
    }
    bool selectDb(const QString& name)
    {
        QTableView* table = get<QTableView>("dbTable");
        const int row = dbRowOf(name);
        if (row >= 0)
            table->setCurrentIndex(table->model()->index(row, 0));
        return row >= 0;
    }

    QWidget* root = nullptr;
};

// The administration dialog, shown without a modal loop of its own so that
// the test presses its buttons; message boxes are answered by the driver.
struct AdminDialog : AdminWindow
{
    AdminDialog() : wrapper(nullptr), form(&wrapper)
    {
        root = &form;
        form.show();
    }

    QWinWidget wrapper;
    AdminForm form;
};

PGconn* connectTo(const QString& user, const QString& password, const QString& database)
{
    const TestDatabase::Server s = TestDatabase::server();
    const QByteArray host = s.host.toUtf8(), port = s.port.toUtf8(), u = user.toUtf8(), p = password.toUtf8(),
                     d = database.toUtf8();
    const char* keys[] = {"hostaddr", "port", "user", "password", "dbname", nullptr};
    const char* values[] = {host.constData(), port.constData(), u.constData(), p.constData(), d.constData(), nullptr};
    return PQconnectdbParams(keys, values, 0);
}

QString maintenanceScalar(const QString& query)
{
    const TestDatabase::Server s = TestDatabase::server();
    PGconn* c = connectTo(s.user, s.password, "postgres");
    PGresult* r = PQexec(c, query.toUtf8().constData());
    const QString out = PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
    PQclear(r);
    PQfinish(c);
    return out;
}

QString literal(QString text)
{
    return QLatin1Char('\'') + text.replace('\'', QLatin1String("''")) + QLatin1Char('\'');
}

// A database with a name of the test's choice, dropped at the end.
struct NamedDatabase
{
    explicit NamedDatabase(const QString& n) : name(n)
    {
        EXPECT_TRUE(TestDatabase::execMaintenance(QString("CREATE DATABASE %1 TEMPLATE %2")
                                                      .arg(TestRole::quote(name),
                                                           TestRole::quote(TestDatabase::server().templateDb))));
    }
    ~NamedDatabase() { TestDatabase::execMaintenance(QString("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(TestRole::quote(name))); }
    const QString name;
};

QString pid()
{
    return QString::number(QCoreApplication::applicationPid());
}

// Until no session is connected to `database`; false when some never leaves.
[[nodiscard]] bool waitUntilNoConnections(const QString& database)
{
    // A closed connection leaves pg_stat_activity when its server process has
    // ended, which takes longer on a loaded machine.
    return waitUntil([&] {
        PGconn* c = connectTo(TestDatabase::server().user, TestDatabase::server().password, "postgres");
        PGresult* r = PQexec(c, ("select count(*) from pg_stat_activity where datname = " + literal(database))
                                    .toUtf8()
                                    .constData());
        const QString count = QString::fromUtf8(PQgetvalue(r, 0, 0));
        PQclear(r);
        PQfinish(c);
        return count == "0";
    });
}

} // namespace

TEST(AdminForm, CommandOpensTheDialogWithTheProjectServer)
{
    hostSetMainWindow(nullptr);
    HostDialogDriver::instance().clearSeen();
    cmdAdmin();  // no host window: nothing opens
    EXPECT_TRUE(HostDialogDriver::instance().seenTitles().isEmpty());

    QWidget mainWindow;
    hostSetMainWindow(&mainWindow);
    projectContext().SQLHost = "10.1.2.3";
    projectContext().SQLPort = "5999";
    QStringList texts;
    HostDialogDriver::instance().answerNext([&](QWidget* dialog) {
        for (const char* name : {"hostEdit", "portEdit", "userEdit", "passEdit"})
            texts << dialog->findChild<QLineEdit*>(name)->text();
        texts << dialog->windowTitle() << dialog->findChild<QLabel*>("statusLabel")->text()
              << dialog->findChild<QLabel*>("statusLabel")->styleSheet();
        EXPECT_FALSE(dialog->findChild<QTabWidget*>("tabWidget")->isEnabled());
        EXPECT_EQ(dialog->findChild<QLineEdit*>("passEdit")->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog->findChild<QLineEdit*>("newUserPassEdit")->echoMode(), QLineEdit::Password);
        HostDialogActions::click(dialog, "Close");
    });
    cmdAdmin();
    hostSetMainWindow(nullptr);
    projectContext().SQLHost.clear();
    projectContext().SQLPort.clear();
    EXPECT_EQ(texts, QStringList({"10.1.2.3", "5999", "postgres", "", "Администрирование СУБД Velka", "Не подключено",
                                  "color: red; font-weight: bold;"}));
}

// The server field takes a host name as well as a numeric address: the name
// is resolved before libpq, which takes only numbers as hostaddr, sees it.
TEST(AdminForm, ConnectsByHostNameAndReportsAnUnknownOne)
{
    VELKA_REQUIRE_DB();
    {
        AdminDialog d;
        d.connectAsTestUser();
        d.set("hostEdit", "localhost");
        d.press("connectBtn");
        EXPECT_TRUE(d.get<QTabWidget>("tabWidget")->isEnabled());
    }
    AdminDialog d;
    EXPECT_EQ(d.get<QLineEdit>("hostEdit")->text(), "");  // no project server yet
    QVector<SeenBox> boxes;
    answerBox(&boxes);
    d.connectAsTestUser();
    d.set("hostEdit", "no-such-host.invalid");
    d.press("connectBtn");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Ошибка БД");
    EXPECT_FALSE(boxes[0].text.isEmpty());
    EXPECT_FALSE(d.get<QTabWidget>("tabWidget")->isEnabled());
    EXPECT_EQ(d.get<QLabel>("statusLabel")->text(), "Не подключено");

    // An empty server field is refused rather than taking whatever listens on
    // the local socket.
    for (const QString& empty : {QString(), QString("  ")}) {
        answerBox(&boxes);
        d.set("hostEdit", empty);
        d.press("connectBtn");
        EXPECT_EQ(boxes.last().title, "Ошибка БД");
        EXPECT_EQ(boxes.last().text, "Не указан адрес сервера");
        EXPECT_FALSE(d.get<QTabWidget>("tabWidget")->isEnabled());
    }
    EXPECT_TRUE(d.users().isEmpty());
}

// The administrator's password goes as securely as the project's sessions
// go. With no project open the dialog asks how, offering an encrypted
// connection first: a server without TLS is refused in words and nothing
// reaches it in the clear. With a project open it takes the project's mode
// and root certificate.
TEST(AdminForm, TheConnectionIsProtectedAsTheProjectsAreOrAsAsked)
{
    VELKA_REQUIRE_DB();
    {
        AdminDialog d;
        EXPECT_EQ(d.get<QComboBox>("sslModeCombo")->currentData().toString(), "require");
        QVector<SeenBox> boxes;
        answerBox(&boxes);
        d.connectAs(TestDatabase::server().user, TestDatabase::server().password, QString());
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].text.contains("не поддерживает защищенное соединение (TLS)")) << boxes[0].text.toStdString();
        EXPECT_FALSE(boxes[0].text.contains("SSL")) << boxes[0].text.toStdString();
        EXPECT_FALSE(d.get<QTabWidget>("tabWidget")->isEnabled());
        EXPECT_EQ(d.get<QLabel>("statusLabel")->text(), "Не подключено");
    }
    TestDatabase db;
    const ContextOnDatabase context(db);
    ASSERT_TRUE(context.connected);
    const sql::ConnectionSecurity kept = sql::connectionSecurity();
    sql::setConnectionSecurity({QStringLiteral("verify-full"), QStringLiteral("/etc/velka/ca.crt")});
    {
        AdminDialog d;
        EXPECT_EQ(d.get<QComboBox>("sslModeCombo")->currentData().toString(), "verify-full");
        EXPECT_EQ(d.get<QLineEdit>("sslRootCertEdit")->text(), "/etc/velka/ca.crt");
    }
    sql::setConnectionSecurity({});
    {
        // The project's "по умолчанию" (libpq's own choice) is taken as it stands.
        AdminDialog d;
        EXPECT_EQ(d.get<QComboBox>("sslModeCombo")->currentData().toString(), QString());
        d.connectAs(TestDatabase::server().user, TestDatabase::server().password, QString());
        EXPECT_TRUE(d.get<QTabWidget>("tabWidget")->isEnabled());
    }
    sql::setConnectionSecurity(kept);
}

TEST(AdminForm, ListsRolesAndDatabasesWithTheirState)
{
    VELKA_REQUIRE_DB();
    TestRole limited("velka_limited");
    TestDatabase db;
    db.exec("INSERT INTO devices (name, serial, description) VALUES ('Нивелир', 'SN-1', '')");
    const QString expectedRows = db.scalar(
        "SELECT coalesce(sum(cnt),0)::bigint FROM (SELECT (xpath('/row/cnt/text()', query_to_xml('SELECT count(*) AS "
        "cnt FROM ' || quote_ident(schemaname) || '.' || quote_ident(relname), false, true, '')))[1]::text::bigint AS "
        "cnt FROM pg_stat_user_tables WHERE relname NOT IN ('spatial_ref_sys','geometry_columns','geography_columns',"
        "'raster_columns','raster_overviews')) t");
    const QString tables = db.scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public'");
    db.exec(QString("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC").arg(TestRole::quote(db.name())));
    TestRole reaching("velka_reaching");
    db.exec(QString("GRANT CONNECT ON DATABASE %1 TO %2").arg(TestRole::quote(db.name()), TestRole::quote(reaching.name)));

    AdminDialog d;
    d.connectAsTestUser();
    EXPECT_TRUE(d.get<QTabWidget>("tabWidget")->isEnabled());
    EXPECT_EQ(d.get<QLabel>("statusLabel")->text(), "Подключено ✓");
    EXPECT_EQ(d.get<QLabel>("statusLabel")->styleSheet(), "color: green; font-weight: bold;");
    EXPECT_TRUE(d.users().contains(TestDatabase::server().user));
    EXPECT_TRUE(d.users().contains(limited.name));
    EXPECT_EQ(d.dbRow(db.name()),
              QStringList({db.name(), TestDatabase::server().user, tables, expectedRows, "on", reaching.name}));
    QAbstractItemModel* m = d.get<QTableView>("dbTable")->model();
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"БД", "Владелец", "Таблиц", "Строк", "Аудит", "Подключаются"}));

    // An administrator who may not open a database still sees it listed.
    AdminDialog weaker;
    weaker.connectAs(limited.name, "secret");
    EXPECT_EQ(weaker.dbRow(db.name()),
              QStringList({db.name(), TestDatabase::server().user, "-", "-", "-", reaching.name}));

    // A grant to PUBLIC opens the project to every login role of the server: the list says so.
    db.exec(QString("GRANT CONNECT ON DATABASE %1 TO PUBLIC").arg(TestRole::quote(db.name())));
    d.press("connectBtn");
    EXPECT_EQ(d.dbRow(db.name()).value(5), "все пользователи сервера (PUBLIC)");

    // The group title tells which role the grant and owner buttons apply to.
    ASSERT_TRUE(d.selectUser(limited.name));
    EXPECT_EQ(d.get<QGroupBox>("dbOpsGroup")->title(), "Операции с выбранной БД → " + limited.name);
}

TEST(AdminForm, CreatesAndDeletesRolesWhoseNamesNeedQuoting)
{
    VELKA_REQUIRE_DB();
    const QString name = QString("Роль \"x\"; DROP ROLE postgres; -- %1").arg(pid());
    const QString password = "pa'ss\\word \"1\"";
    struct Cleanup { QString n; ~Cleanup() { TestRole::dropRole(n); } } cleanup{name};

    AdminDialog d;
    d.connectAsTestUser();
    QVector<SeenBox> boxes;
    for (const auto& empty : {QPair<QString, QString>{"", "x"}, {"  ", "x"}, {"name", "   "}}) {
        d.set("newUserNameEdit", empty.first);
        d.set("newUserPassEdit", empty.second);
        answerBox(&boxes);
        d.press("addUserBtn");
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_EQ(boxes.last().title, "Ошибка");
        EXPECT_EQ(boxes.last().text, "Имя и пароль не могут быть пустыми");
    }

    d.set("newUserNameEdit", "  " + name + " ");
    d.set("newUserPassEdit", " " + password + "  ");
    answerBox(&boxes);
    d.press("addUserBtn");
    EXPECT_EQ(boxes.last().title, "Успех");
    EXPECT_EQ(boxes.last().text, "Пользователь создан");
    EXPECT_EQ(d.get<QLineEdit>("newUserNameEdit")->text(), "  " + name + " ");  // the fields keep their texts
    EXPECT_TRUE(d.users().contains(name));
    EXPECT_EQ(maintenanceScalar("select rolcanlogin::text || rolcreatedb::text from pg_roles where rolname = "
                                + literal(name)),
              "truefalse");
    PGconn* login = connectTo(name, password, "postgres");
    EXPECT_EQ(PQstatus(login), CONNECTION_OK) << PQerrorMessage(login);
    PQfinish(login);
    // The server ends that session on its own time: the question below names
    // the user's open sessions, and this one is not meant to be among them.
    ASSERT_TRUE(waitUntil([&] {
        return maintenanceScalar("select count(*) from pg_stat_activity where usename = " + literal(name)) == "0";
    })) << "the server never ended the new user's session";

    // The same name again: the server's message.
    answerBox(&boxes);
    d.press("addUserBtn");
    EXPECT_EQ(boxes.last().title, "Ошибка БД");
    EXPECT_TRUE(boxes.last().text.contains("already exists")) << boxes.last().text.toStdString();

    ASSERT_TRUE(d.selectUser(name));
    answerBox(&boxes, "No");
    d.press("deleteUserBtn");
    EXPECT_EQ(boxes.last().title, "Удаление");
    EXPECT_EQ(boxes.last().text, "Удалить пользователя " + name + "?");
    EXPECT_TRUE(d.users().contains(name));

    answerBox(&boxes, "Yes");
    d.press("deleteUserBtn");
    EXPECT_FALSE(d.users().contains(name));
    EXPECT_EQ(maintenanceScalar("select count(*) from pg_roles where rolname = " + literal(name)), "0");
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
}

TEST(AdminForm, RefusesToDeleteProtectedRolesAndTheConnectedOne)
{
    VELKA_REQUIRE_DB();
    // Roles are shared by the cluster: these two exist only for this test.
    TestDatabase::execMaintenance("CREATE ROLE \"Edb\" LOGIN");
    TestDatabase::execMaintenance("CREATE ROLE \"READER\" LOGIN");
    struct Cleanup { ~Cleanup() { TestRole::dropRole("Edb"); TestRole::dropRole("READER"); } } cleanup;

    AdminDialog d;
    d.connectAsTestUser();
    const struct {
        QString role;
        QString text;
    } cases[] = {
        {"Edb", "Нельзя удалить суперпользователя postgres,reader,edb"},
        {"READER", "Нельзя удалить суперпользователя postgres,reader,edb"},
        {TestDatabase::server().user, "Нельзя удалить пользователя, под которым выполнено подключение"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(d.selectUser(c.role)) << c.role.toStdString();
        QVector<SeenBox> boxes;
        answerBox(&boxes);
        d.press("deleteUserBtn");
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].title, "Ошибка");
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_TRUE(d.users().contains(c.role));
    }
}

// A table of a role's is handed to the administrator with its rows: the
// question names it with its rows, "No" keeps everything, "Yes" deletes the
// role and keeps the table.
TEST(AdminForm, DeletingARoleNamesWhatGoesWithIt)
{
    VELKA_REQUIRE_DB();
    TestRole owner("velka_owner");
    TestDatabase db;
    db.exec(QString("CREATE TABLE kept (a int); INSERT INTO kept VALUES (1); ALTER TABLE kept OWNER TO %1")
                .arg(owner.quoted()));
    AdminDialog d;
    d.connectAsTestUser();
    ASSERT_TRUE(d.selectUser(owner.name));
    QVector<SeenBox> boxes;
    answerBox(&boxes, "No");
    d.press("deleteUserBtn");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.last().text, QString("Удалить пользователя %1?\n\nПерейдут администратору со всеми строками:\n"
                                         "  БД %2: таблица public.kept — 1 строка")
                                     .arg(owner.name, db.name()));
    EXPECT_TRUE(d.users().contains(owner.name));
    EXPECT_EQ(db.scalar("select count(*) from kept"), "1");

    answerBox(&boxes, "Yes");
    d.press("deleteUserBtn");
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
    EXPECT_FALSE(d.users().contains(owner.name));
    EXPECT_EQ(db.scalar("select count(*) from kept"), "1");
    EXPECT_EQ(db.scalar("select tableowner = current_user from pg_tables where tablename = 'kept'"), "t");
}

// Deleting is the administrator's: anyone else connected to the dialog is
// told so at both doors, and nothing changes. A database that is no
// project's is said to be none, with its tables and their rows.
TEST(AdminForm, OnlyTheAdministratorDeletesAndTheQuestionSaysWhatADatabaseIs)
{
    VELKA_REQUIRE_DB();
    TestRole limited("velka_nodelete");
    TestRole victim("velka_victim");
    NamedDatabase plain(QString("velka_plain_%1").arg(pid()));
    AdminDialog weaker;
    weaker.connectAs(limited.name, "secret");
    ASSERT_TRUE(weaker.selectUser(victim.name));
    ASSERT_TRUE(weaker.selectDb(plain.name));
    for (const auto& door : {std::make_pair("deleteUserBtn", "Удалять пользователей"),
                             std::make_pair("deleteDbBtn", "Удалять базы данных")}) {
        QVector<SeenBox> boxes;
        answerBox(&boxes);
        weaker.press(door.first);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].title, "Ошибка");
        EXPECT_EQ(boxes[0].text, QString("%1 может только администратор сервера (суперпользователь); пользователь %2 им "
                                         "не является. Подключитесь как администратор.")
                                     .arg(door.second, limited.name));
    }
    EXPECT_EQ(maintenanceScalar("select count(*) from pg_roles where rolname = " + literal(victim.name)), "1");
    EXPECT_EQ(maintenanceScalar("select count(*) from pg_database where datname = " + literal(plain.name)), "1");

    TestDatabase::execMaintenance(QString("DROP DATABASE %1").arg(TestRole::quote(plain.name)));
    TestDatabase::execMaintenance(QString("CREATE DATABASE %1").arg(TestRole::quote(plain.name)));
    {
        PGconn* c = connectTo(TestDatabase::server().user, TestDatabase::server().password, plain.name);
        PQclear(PQexec(c, "CREATE TABLE notes (t text); INSERT INTO notes VALUES ('a'), ('b')"));
        PQfinish(c);
    }
    AdminDialog d;
    d.connectAsTestUser();
    ASSERT_TRUE(d.selectDb(plain.name));
    QVector<SeenBox> boxes;
    answerBox(&boxes, "No");
    d.press("deleteDbBtn");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QString("БД '%1' не является БД проекта; таблиц в ней: 1.\nБудут удалены таблицы:\n"
                                     "  public.notes — 2 строки\nУдалить?")
                                 .arg(plain.name));
}

// A project database one of whose tables a colleague keeps locked whole: its
// rows are listed as not read, never as "-" (which names a database of another
// kind), and the deletion's question says why, naming who holds the table.
TEST(AdminForm, RowsOfAProjectWhoseTableIsHeldAreNotReadAndTheQuestionSaysWhoHoldsIt)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    struct Bound
    {
        Bound() { sql::setLockWaitMs(300); }
        ~Bound() { sql::setLockWaitMs(0); }
    } bound;
    const TestDatabase::Server s = TestDatabase::server();
    PGconn* holder = connectTo(s.user, s.password, db.name());
    ASSERT_EQ(PQstatus(holder), CONNECTION_OK);
    PQclear(PQexec(holder, "BEGIN; LOCK TABLE public.devices IN ACCESS EXCLUSIVE MODE"));

    AdminDialog d;
    d.connectAsTestUser();
    const QStringList row = d.dbRow(db.name());
    ASSERT_EQ(row.size(), 6);
    EXPECT_EQ(row.value(3), ServerAdmin::kUnreadCount);
    const QString holderWords = QStringLiteral("пользователь %1").arg(s.user);
    ASSERT_TRUE(d.selectDb(db.name()));
    QVector<SeenBox> boxes;
    answerBox(&boxes, "No");
    d.press("deleteDbBtn");
    PQclear(PQexec(holder, "ROLLBACK"));
    PQfinish(holder);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Записи БД '%1' не сосчитаны: ").arg(db.name())))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(holderWords)) << boxes[0].text.toStdString();
    EXPECT_EQ(maintenanceScalar("select count(*) from pg_database where datname = " + literal(db.name())), "1");
}

TEST(AdminForm, GrantsOwnerAuditAndDeletionOfADatabaseWithAnOddName)
{
    VELKA_REQUIRE_DB();
    TestRole role("velka \"grantee\"");
    NamedDatabase odd(QString("База \"x\"; -- %1").arg(pid()));
    AdminDialog d;
    d.connectAsTestUser();
    QVector<SeenBox> boxes;

    answerBox(&boxes);
    d.press("grantDbBtn");
    EXPECT_EQ(boxes.last().text, "Выберите пользователя и БД");
    ASSERT_TRUE(d.selectDb(odd.name));
    answerBox(&boxes);
    d.press("ownerDbBtn");
    EXPECT_EQ(boxes.last().title, "Ошибка");
    EXPECT_EQ(boxes.last().text, "Выберите пользователя и БД");

    ASSERT_TRUE(d.selectUser(role.name));
    answerBox(&boxes);
    d.press("grantDbBtn");
    EXPECT_EQ(boxes.last().title, "Успех");
    // A copy of the template lets every user of the server connect: taken back, and said.
    EXPECT_TRUE(boxes.last().text.startsWith("Права назначены\n\nБД " + odd.name + ": ")) << boxes.last().text.toStdString();
    EXPECT_TRUE(boxes.last().text.contains("(PUBLIC), отозваны")) << boxes.last().text.toStdString();
    EXPECT_EQ(maintenanceScalar(QString("select has_database_privilege(%1, %2, 'CREATE')::text || "
                                        "has_database_privilege(%1, %2, 'CONNECT')::text || "
                                        "has_database_privilege(%1, %2, 'TEMPORARY')::text")
                                    .arg(literal(role.name), literal(odd.name))),
              "falsetruefalse");

    answerBox(&boxes);
    d.press("ownerDbBtn");
    EXPECT_TRUE(boxes.last().text.startsWith("Владелец изменен\n\nВладелец проекта может давать другим пользователям "
                                             "права на эту БД")) << boxes.last().text.toStdString();
    EXPECT_TRUE(boxes.last().text.endsWith("Владельцем самой БД на сервере остается администратор."));
    EXPECT_EQ(maintenanceScalar("select pg_get_userbyid(datdba) from pg_database where datname = " + literal(odd.name)),
              TestDatabase::server().user);
    EXPECT_EQ(d.dbRow(odd.name).value(1), role.name);

    // Audit: on in a new project database; the switch turns it off, then on again.
    EXPECT_EQ(d.dbRow(odd.name).value(4), "on");
    for (const char* next : {"off", "on"}) {
        // The statements above closed theirs a moment ago.
        ASSERT_TRUE(waitUntilNoConnections(odd.name)) << "a session stayed connected to " << odd.name.toStdString();
        ASSERT_TRUE(d.selectDb(odd.name));
        answerBox(&boxes);
        d.press("toggleLogBtn");
        EXPECT_EQ(boxes.last().title, "Успех");
        EXPECT_EQ(boxes.last().text, QString("Аудит для '%1' установлен: %2").arg(odd.name, next));
        EXPECT_EQ(d.dbRow(odd.name).value(4), next);
    }
    EXPECT_EQ(d.dbRow(odd.name).value(1), role.name);

    ASSERT_TRUE(d.selectDb(odd.name));
    const QString rows = d.dbRow(odd.name).value(3);
    EXPECT_NE(rows.toInt(), 0) << rows.toStdString();
    answerBox(&boxes, "No");
    d.press("deleteDbBtn");
    EXPECT_EQ(boxes.last().title, "Удаление БД");
    EXPECT_TRUE(boxes.last().text.startsWith(QString("В БД '%1' содержится %2 записей.\nБудут удалены таблицы:\n  public.")
                                                 .arg(odd.name, rows)))
        << boxes.last().text.toStdString();
    EXPECT_TRUE(boxes.last().text.endsWith("\nУдалить?"));
    EXPECT_FALSE(d.dbRow(odd.name).isEmpty());
    answerBox(&boxes, "Yes");
    d.press("deleteDbBtn");
    EXPECT_TRUE(d.dbRow(odd.name).isEmpty());
    EXPECT_EQ(maintenanceScalar("select count(*) from pg_database where datname = " + literal(odd.name)), "0");

    ASSERT_TRUE(d.selectDb("postgres"));
    answerBox(&boxes);
    d.press("deleteDbBtn");
    EXPECT_EQ(boxes.last().text, "Нельзя удалить системную БД");
    EXPECT_FALSE(d.dbRow("postgres").isEmpty());
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
}

TEST(AdminForm, AuditSwitchDecidesWhetherChangesAreLogged)
{
    VELKA_REQUIRE_DB();
    TestDatabase db;
    const TestDatabase::Server s = db.srv();
    const auto logged = [&](const QString& serial) {
        // A new connection, as the setting applies to connections made afterwards.
        PGconn* c = connectTo(s.user, s.password, db.name());
        PQclear(PQexec(c, QString("insert into devices (name, serial, description) values ('Нивелир', '%1', '')")
                              .arg(serial).toUtf8().constData()));
        PGresult* r = PQexec(c, QString("select count(*) from audit_log where new_data->>'serial' = '%1'")
                                    .arg(serial).toUtf8().constData());
        const bool yes = QByteArray(PQgetvalue(r, 0, 0)) == "1";
        PQclear(r);
        PQfinish(c);
        return yes;
    };
    EXPECT_TRUE(logged("unset"));

    AdminDialog d;
    d.connectAsTestUser();
    QVector<SeenBox> boxes;
    d.form.findChild<QTabWidget*>("tabWidget")->setCurrentIndex(1);
    // Only the one opened next is to be listed.
    ASSERT_TRUE(waitUntilNoConnections(db.name())) << "a session stayed connected to the project";
    PGconn* other = connectTo(s.user, s.password, db.name());  // a project left open elsewhere
    ASSERT_TRUE(d.selectDb(db.name()));
    answerBox(&boxes);
    d.press("toggleLogBtn");
    PQfinish(other);
    EXPECT_EQ(boxes.last().text, QString("Аудит для '%1' установлен: off\n%nДля вступления  в силу необходимо  "
                                         "переоткрыть проект:\nПользователь %2  Адрес %3/32")
                                     .arg(db.name(), s.user, s.host));
    EXPECT_FALSE(logged("off"));

    // A closed connection leaves the server's list a moment later.
    ASSERT_TRUE(waitUntilNoConnections(db.name())) << "the closed session stayed on the server's list";
    ASSERT_TRUE(d.selectDb(db.name()));
    answerBox(&boxes);
    d.press("toggleLogBtn");
    EXPECT_EQ(boxes.last().text, QString("Аудит для '%1' установлен: on").arg(db.name()));
    EXPECT_TRUE(logged("on"));

    // Without a connection (the tab pages are disabled then) the switch says so.
    AdminDialog idle;
    answerBox(&boxes);
    QMetaObject::invokeMethod(&idle.form, "onToggleLogClicked");
    EXPECT_EQ(boxes.last().text, "Нет подключения");
}

// As the user runs it: the command's window gives a user full rights on a
// project database copied from the template (which every user of the server
// may reach), then makes him the project's owner.
TEST(AdminForm, TheCommandsWindowGivesFullRightsThenOwnershipAsItSays)
{
    VELKA_REQUIRE_DB();
    TestRole role("velka_window_owner");
    TestRole other("velka_window_other");
    TestDatabase db;
    QWidget mainWindow;
    hostSetMainWindow(&mainWindow);
    QStringList connecting, owners;
    QVector<SeenBox> boxes;
    HostDialogDriver::instance().answerNext([&](QWidget* dialog) {
        AdminWindow w;
        w.root = dialog;
        w.connectAsTestUser();
        connecting << w.dbRow(db.name()).value(5);
        for (const char* button : {"grantDbBtn", "ownerDbBtn"}) {
            EXPECT_TRUE(w.selectDb(db.name()));
            EXPECT_TRUE(w.selectUser(role.name));
            answerBox(&boxes);
            w.press(button);
            connecting << w.dbRow(db.name()).value(5);
            owners << w.dbRow(db.name()).value(1);
        }
        HostDialogActions::click(dialog, "Close");
    });
    cmdAdmin();
    hostSetMainWindow(nullptr);
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].title, "Успех");
    EXPECT_TRUE(boxes[0].text.contains("(PUBLIC), отозваны")) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[1].title, "Успех");
    EXPECT_EQ(connecting, QStringList({"все пользователи сервера (PUBLIC)", role.name, role.name}));
    EXPECT_EQ(owners, QStringList({TestDatabase::server().user, role.name}));

    // Full rights: reading and writing the project's data; only the project's
    // users connect, nobody makes temporary tables, sequences are taken from
    // and never set.
    EXPECT_EQ(db.scalar(QString("select has_table_privilege(%1, 'public.devices', 'SELECT, INSERT, UPDATE, DELETE')::text")
                            .arg(literal(role.name))),
              "true");
    EXPECT_EQ(maintenanceScalar(QString("select has_database_privilege(%1, %3, 'CONNECT')::text || "
                                        "has_database_privilege(%1, %3, 'TEMPORARY')::text || "
                                        "has_database_privilege(%2, %3, 'CONNECT')::text")
                                    .arg(literal(role.name), literal(other.name), literal(db.name()))),
              "truefalsefalse");
    EXPECT_EQ(db.scalar(QString("select has_sequence_privilege(%1, pg_get_serial_sequence('public.devices', 'device_id'), "
                                "'USAGE')::text || '/' || bool_or(has_sequence_privilege(%1, c.oid, 'UPDATE'))::text "
                                "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                                "where c.relkind = 'S' and n.nspname = 'public'")
                            .arg(literal(role.name))),
              "true/false");
    // The owner of the database on the server stays the administrator.
    EXPECT_EQ(maintenanceScalar("select pg_get_userbyid(datdba) from pg_database where datname = " + literal(db.name())),
              TestDatabase::server().user);
}

// As the user runs it: the command's window deletes a user or a database only
// for the server's administrator, and names each table of a project database
// with its rows before deleting it, and who is connected when the server keeps it.
TEST(AdminForm, TheCommandsWindowDeletesOnlyForTheAdministratorAndNotUnderAnOpenSession)
{
    VELKA_REQUIRE_DB();
    TestRole limited("velka_window_limited");
    TestRole victim("velka_window_victim");
    TestDatabase db;
    PGconn* session = connectTo(TestDatabase::server().user, TestDatabase::server().password, db.name());
    ASSERT_EQ(PQstatus(session), CONNECTION_OK);
    QWidget mainWindow;
    hostSetMainWindow(&mainWindow);
    QVector<SeenBox> refused, asked;
    HostDialogDriver::instance().answerNext([&](QWidget* dialog) {
        AdminWindow w;
        w.root = dialog;
        w.connectAs(limited.name, "secret");
        EXPECT_TRUE(w.selectUser(victim.name));
        EXPECT_TRUE(w.selectDb(db.name()));
        for (const char* button : {"deleteUserBtn", "deleteDbBtn"}) {
            answerBox(&refused);
            w.press(button);
        }
        HostDialogActions::click(dialog, "Close");
    });
    cmdAdmin();
    HostDialogDriver::instance().answerNext([&](QWidget* dialog) {
        AdminWindow w;
        w.root = dialog;
        w.connectAsTestUser();
        EXPECT_TRUE(w.selectDb(db.name()));
        answerBox(&asked, "Yes");
        answerBox(&asked);
        w.press("deleteDbBtn");
        HostDialogActions::click(dialog, "Close");
    });
    cmdAdmin();
    hostSetMainWindow(nullptr);
    PQfinish(session);
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
    ASSERT_EQ(refused.size(), 2);
    for (const SeenBox& box : refused) {
        EXPECT_TRUE(box.text.contains(QString("может только администратор сервера (суперпользователь); пользователь %1 им "
                                              "не является.")
                                          .arg(limited.name)))
            << box.text.toStdString();
    }
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].text.startsWith(QString("В БД '%1' содержится ").arg(db.name()))) << asked[0].text.toStdString();
    EXPECT_TRUE(asked[0].text.contains(QRegularExpression("\n  public\\.devices — \\d+ строк"))) << asked[0].text.toStdString();
    EXPECT_TRUE(asked[1].text.contains(QString("БД %1 не удалена: к ней подключены\n").arg(db.name())))
        << asked[1].text.toStdString();
    EXPECT_TRUE(asked[1].text.contains("\n  пользователь " + TestDatabase::server().user)) << asked[1].text.toStdString();
    EXPECT_EQ(maintenanceScalar("select count(*) from pg_roles where rolname = " + literal(victim.name)), "1");
    EXPECT_EQ(maintenanceScalar("select count(*) from pg_database where datname = " + literal(db.name())), "1");
}

// As the user runs it: before deleting a user, the command's window asks, naming each of the user's
// tables with its rows as going to the administrator; after "Да" the table stays with its rows.
TEST(AdminForm, TheCommandsWindowNamesTheUsersTablesWithTheirRowsAndKeepsThem)
{
    VELKA_REQUIRE_DB();
    TestRole owner("velka_window_owner");
    TestDatabase db;
    db.exec(QString("CREATE TABLE kept (a int); INSERT INTO kept VALUES (1), (2); ALTER TABLE kept OWNER TO %1")
                .arg(owner.quoted()));
    QWidget mainWindow;
    hostSetMainWindow(&mainWindow);
    QVector<SeenBox> asked;
    QStringList usersAfter;
    HostDialogDriver::instance().answerNext([&](QWidget* dialog) {
        AdminWindow w;
        w.root = dialog;
        w.connectAsTestUser();
        ASSERT_TRUE(w.selectUser(owner.name));
        answerBox(&asked, "Yes");
        w.press("deleteUserBtn");
        usersAfter = w.users();
        HostDialogActions::click(dialog, "Close");
    });
    cmdAdmin();
    hostSetMainWindow(nullptr);
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QString("Удалить пользователя %1?\n\nПерейдут администратору со всеми строками:\n"
                                     "  БД %2: таблица public.kept — 2 строки")
                                 .arg(owner.name, db.name()));
    EXPECT_FALSE(usersAfter.contains(owner.name));
    EXPECT_EQ(db.scalar("select count(*) from kept"), "2");
    EXPECT_EQ(db.scalar("select tableowner = current_user from pg_tables where tablename = 'kept'"), "t");
}

// As the user runs it: a user made in the command's window may not create large objects in the
// database postgres, which no right on tables would hold back.
TEST(AdminForm, AUserMadeInTheCommandsWindowMakesNoLargeObjectsInPostgres)
{
    VELKA_REQUIRE_DB();
    const QString name = QString("velka_window_lo_%1").arg(pid());
    struct Cleanup { QString n; ~Cleanup() { TestRole::dropRole(n); } } cleanup{name};
    QWidget mainWindow;
    hostSetMainWindow(&mainWindow);
    QVector<SeenBox> boxes;
    HostDialogDriver::instance().answerNext([&](QWidget* dialog) {
        AdminWindow w;
        w.root = dialog;
        w.connectAsTestUser();
        w.set("newUserNameEdit", name);
        w.set("newUserPassEdit", "secret");
        answerBox(&boxes);
        w.press("addUserBtn");
        HostDialogActions::click(dialog, "Close");
    });
    cmdAdmin();
    hostSetMainWindow(nullptr);
    EXPECT_EQ(HostDialogDriver::instance().pendingAnswers(), 0);
    PGconn* conn = connectTo(name, "secret", "postgres");
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    for (const char* statement : {"SELECT pg_catalog.lo_creat(-1)", "SELECT pg_catalog.lo_create(0)",
                                  "SELECT pg_catalog.lo_from_bytea(0, '\\x00')"}) {
        PGresult* r = PQexec(conn, statement);
        EXPECT_NE(PQresultStatus(r), PGRES_TUPLES_OK) << statement;
        EXPECT_TRUE(QString::fromUtf8(PQresultErrorMessage(r)).contains("permission denied for function")) << statement;
        PQclear(r);
    }
    PQfinish(conn);
}
