/*
 * These tests work the database connection page and the connection dialog the way a user does:
 * fill fields by object name, press buttons, then compare the text shown with the project context
 * and with what the server itself reports. The context, the TLS settings and the queues of
 * prepared dialog answers are shared state reached through global accessors, so a test sets them
 * up before it builds the form that reads them. Modal dialogs block the caller, which is why an
 * answer is queued before the call that opens the dialog. Database tests run against a live server
 * through TestDatabase.
 */
#include "ContextFixture.h"
#include "core/SQLConnectionDialog.h"
#include "core/SQLForm.h"
#include "core/Sql.h"
#include "support/HostTranscript.h"

#include "nrxhostgate/hostdialogdriver.h"
#include "nrxhostgate/hostfiledialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// findChild searches the whole widget tree and matches both type and object name; it returns null
// when either differs. The tests dereference the result unchecked, so renaming a widget in the
// form or changing its class crashes them instead of failing an expectation.
template <class W>
W* child(QWidget* form, const char* name)
{
    return form->findChild<W*>(QLatin1String(name));
}

} // namespace

TEST(SQLForm, ServerKindSetsThePort)
{
    // Declared before the form, so it is destroyed after it: the form is gone by the time the
    // guard ends.
    ModuleContextGuard keep;
    // 6000 is none of the default ports tested below. With type 1 selected, a form that applied
    // the default on opening would show 3306 here.
    projectContext().SQLPort = "6000";
    projectContext().SQLType = 1;
    SQLForm form;
    EXPECT_EQ(form.objectName(), "SQLform");
    EXPECT_EQ(child<QLineEdit>(&form, "SQL_port")->text(), "6000");  // opening the page keeps the port
    EXPECT_EQ(child<QComboBox>(&form, "SQL_type")->currentIndex(), 1);
    EXPECT_FALSE(child<QPushButton>(&form, "btn_saveparams")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&form, "ConnectBTN")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&form, "btn_updategeom")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(&form, "Password")->echoMode(), QLineEdit::Password);

    child<QPlainTextEdit>(&form, "ConnOutput")->setPlainText("old");
    // Indexed by the combo's position: 0 gives 5432, 1 gives 3306, 2 gives 1434.
    const QStringList ports{"5432", "3306", "1434"};
    auto* kind = child<QComboBox>(&form, "SQL_type");
    for (int i = 0; i < 3; ++i) {
        kind->setCurrentIndex(i);
        // Qt sends activated only for a user's choice, not for setCurrentIndex, so the test emits
        // it by hand to stand for the user picking the entry.
        emit kind->activated(i);
        EXPECT_EQ(child<QLineEdit>(&form, "SQL_port")->text(), ports[i]);
        EXPECT_EQ(child<QPlainTextEdit>(&form, "ConnOutput")->toPlainText(), "");
    }
}

TEST(SQLForm, SuccessfulTestMasksThePasswordAndConnectsTheProject)
{
    VELKA_REQUIRE_DB();
    ModuleContextGuard keep;
    TestDatabase db;
    SQLForm form;
    HostDialogActions::setText(&form, "SQL_host", db.srv().host);
    HostDialogActions::setText(&form, "SQL_port", db.srv().port);
    HostDialogActions::setText(&form, "Database", db.name());
    HostDialogActions::setText(&form, "Username", db.srv().user);
    HostDialogActions::setText(&form, "Password", db.srv().password);
    // click() runs directly connected slots before it returns, so the output can be read on the
    // next line without turning the event loop.
    child<QPushButton>(&form, "btn_testconnect")->click();

    const QString output = child<QPlainTextEdit>(&form, "ConnOutput")->toPlainText();
    // The whole text is compared, so any extra line the form prints, for example a connection
    // string, fails the test.
    EXPECT_EQ(output, QStringLiteral("Сервер %1, порт %2, база данных \"%3\", пользователь \"%4\"\nПодключение успешно.\n")
                          .arg(db.srv().host, db.srv().port, db.name(), db.srv().user));
    // Meaningful only while the server's password is non-empty and is not part of the host, port,
    // database or user name printed above.
    EXPECT_FALSE(output.contains(db.srv().password));
    EXPECT_TRUE(child<QPushButton>(&form, "btn_saveparams")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&form, "ConnectBTN")->isEnabled());
    ProjectContext& ctx = projectContext();
    EXPECT_EQ(ctx.SQLDatabase, db.name());
    EXPECT_TRUE(ctx.Connected);
    EXPECT_EQ(PQstatus(ctx.Connection), CONNECTION_OK);
}

// Testing another database leaves the project working on its own one (its
// position and caches belong there) until "Подключить" switches over.
TEST(SQLForm, TestOfAnotherDatabaseKeepsTheProjectConnection)
{
    VELKA_REQUIRE_DB();
    ModuleContextGuard keep;
    TestDatabase own;
    TestDatabase other;
    ProjectContext& ctx = projectContext();
    pointAt(ctx, own);
    ASSERT_TRUE(ctx.connectDatabase());
    // Asks the server which database the session is on, because the context's own SQLDatabase may
    // already name another one. It reads ctx.Connection at every call, so it follows a switch; a
    // failed query gives an empty name, which matches neither database.
    const auto database = [&ctx]() {
        const sql::Result r = sql::exec(ctx.Connection, QStringLiteral("select current_database()"));
        return r.tuplesOk() ? r.text(0, 0) : QString();
    };
    SQLForm form;
    // Only the database name is changed; the remaining fields keep what the form took from the
    // context.
    HostDialogActions::setText(&form, "Database", other.name());
    child<QPushButton>(&form, "btn_testconnect")->click();
    ASSERT_TRUE(child<QPlainTextEdit>(&form, "ConnOutput")->toPlainText().endsWith(QStringLiteral("\nПодключение успешно.\n")));
    // After a trial the two may differ: the settings name the tried database while the open
    // session stays on the project's own.
    EXPECT_EQ(ctx.SQLDatabase, other.name());
    EXPECT_TRUE(ctx.Connected);
    EXPECT_TRUE(ctx.checkConnection());
    EXPECT_EQ(database(), own.name());

    // Before it switches, "Подключить" says what the switch does; refused, nothing changes.
    QString asked;
    // The lambda runs while connectProject() is waiting in the question, so it must both copy the
    // text and close the box. qt_msgbox_label is the object name Qt gives the text label of a
    // message box.
    HostDialogDriver::instance().answerNext([&asked](QWidget* box) {
        asked = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
        HostDialogActions::click(box, QStringLiteral("No"));
    });
    form.connectProject();
    EXPECT_TRUE(asked.contains(QStringLiteral("Захват чертежа позиции будет снят"))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("Текущая позиция будет закрыта"))) << asked.toStdString();
    EXPECT_EQ(database(), own.name());
    HostDialogDriver::instance().answerNext([](QWidget* box) { HostDialogActions::click(box, QStringLiteral("Yes")); });
    form.connectProject();
    EXPECT_EQ(database(), other.name());
}

TEST(SQLForm, FailedTestSaysWhyInTheSystemsWords)
{
    VELKA_REQUIRE_DB();
    ModuleContextGuard keep;
    TestDatabase db;
    SQLForm form;
    HostDialogActions::setText(&form, "SQL_host", db.srv().host);
    HostDialogActions::setText(&form, "SQL_port", db.srv().port);
    HostDialogActions::setText(&form, "Database", db.name());
    HostDialogActions::setText(&form, "Username", db.srv().user);
    // The server has to check passwords for this user; one set to trust local connections would
    // accept this value and the trial would succeed.
    HostDialogActions::setText(&form, "Password", "wrong");
    child<QPushButton>(&form, "btn_testconnect")->click();
    const QString output = child<QPlainTextEdit>(&form, "ConnOutput")->toPlainText();
    EXPECT_TRUE(output.contains(QStringLiteral("Неверный пароль пользователя \"%1\"").arg(db.srv().user)))
        << output.toStdString();
    // The server's English wording must be replaced by the translated reason, not printed next to
    // it.
    EXPECT_FALSE(output.contains("password authentication failed")) << output.toStdString();
    EXPECT_FALSE(output.contains("hostaddr=")) << output.toStdString();
    EXPECT_FALSE(child<QPushButton>(&form, "ConnectBTN")->isEnabled());
    EXPECT_FALSE(projectContext().Connected);
}

TEST(SQLForm, ConnectSaveAndProjection)
{
    VELKA_REQUIRE_DB();
    ModuleContextGuard keep;
    TestDatabase db;
    db.exec("INSERT INTO cycles (number, date_start) VALUES (1, '2024-01-01')");
    ProjectContext& ctx = projectContext();
    pointAt(ctx, db);
    // Marker values: the test creates no position 77 and no cycle 3, so finding them later shows
    // that connecting did not reset them.
    ctx.PositionID = 77;
    ctx.BaseCycleID = 3;
    SQLForm form;
    EXPECT_TRUE(child<QPushButton>(&form, "btn_updategeom")->isEnabled());

    // Saving stores the projection and connects; the project file needs a path.
    const QString proj4 = "+proj=longlat +datum=WGS84 +no_defs";
    HostDialogActions::setText(&form, "Proj4Text", proj4);
    // Answers the file question that saveParameters() raises. Cancelling it must not stop the
    // projection from reaching the database, which the next check reads back.
    HostFileAnswers::instance().pushCancel();
    form.saveParameters();
    EXPECT_EQ(db.scalar("SELECT proj4text FROM spatial_ref_sys WHERE srid = 9999"), proj4);
    EXPECT_TRUE(child<QPlainTextEdit>(&form, "ConnOutput")->toPlainText().contains(
        QStringLiteral("Параметры проекции сохранены")));
    // Updating the geometries says so.
    child<QPushButton>(&form, "btn_updategeom")->click();
    EXPECT_TRUE(child<QPlainTextEdit>(&form, "ConnOutput")->toPlainText().endsWith(
        QStringLiteral("Геометрия элементов, контуров и профилей в PostGIS обновлена")))
        << child<QPlainTextEdit>(&form, "ConnOutput")->toPlainText().toStdString();

    // The same user on the same database: the session, and with it the hold on the
    // position's drawing, the position and the cycles stay; nothing is asked.
    const int session = PQbackendPID(ctx.Connection);
    // Clears earlier counts, so the zero expected below speaks for connectProject() alone.
    HostDialogDriver::instance().resetUnanswered();
    // The field is emptied to show that connecting fills it again with the stored projection and
    // does not save the empty text over it.
    HostDialogActions::setText(&form, "Proj4Text", QString());
    form.connectProject();
    EXPECT_EQ(HostDialogDriver::instance().unanswered(), 0);
    EXPECT_EQ(PQbackendPID(ctx.Connection), session);
    EXPECT_EQ(ctx.PositionID, 77);
    EXPECT_EQ(ctx.BaseCycleID, 3);
    EXPECT_EQ(ctx.CycleOrder.size(), 1);
    EXPECT_EQ(ctx.Proj4, proj4);
    EXPECT_EQ(child<QPlainTextEdit>(&form, "Proj4Text")->toPlainText(), proj4);
    EXPECT_TRUE(child<QPlainTextEdit>(&form, "ConnOutput")->toPlainText().contains(QStringLiteral("сохранено")));
    // The single queued cancel was used up by saveParameters() and connectProject() needed none; a
    // leftover would answer a dialog in a later test.
    EXPECT_EQ(HostFileAnswers::instance().hasAnswer(), false);
}

// Geometries another session keeps from being recomputed (their table kept
// from writers beyond the bound) are said once, naming who keeps them, and
// never as updated.
TEST(SQLForm, GeometriesOfAHeldTableAreSaidNotUpdated)
{
    VELKA_REQUIRE_DB();
    ModuleContextGuard keep;
    TestDatabase db;
    ProjectContext& ctx = projectContext();
    pointAt(ctx, db);
    SQLForm form;
    HostDialogActions::setText(&form, "Proj4Text", "+proj=longlat +datum=WGS84 +no_defs");
    HostFileAnswers::instance().pushCancel();
    form.saveParameters();
    ASSERT_TRUE(ctx.Connected);
    // The setting, in milliseconds, belongs to the session, so it is made after saveParameters()
    // has connected and works only if the update runs on that same connection.
    ASSERT_TRUE(sql::exec(ctx.Connection, QStringLiteral("SET lock_timeout = 200")).commandOk());
    // SHARE mode lets others read the table but conflicts with the lock an UPDATE takes. It lasts
    // until the transaction ends, so it is held through the click and released by the ROLLBACK.
    db.exec("BEGIN; LOCK TABLE dm_elements IN SHARE MODE");
    child<QPushButton>(&form, "btn_updategeom")->click();
    db.exec("ROLLBACK");
    const QString output = child<QPlainTextEdit>(&form, "ConnOutput")->toPlainText();
    EXPECT_EQ(output.count(QStringLiteral("Геометрия в PostGIS не обновлена: ")), 1) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("dm_elements держит пользователь %1").arg(db.srv().user)))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Геометрия элементов, контуров и профилей в PostGIS обновлена")))
        << output.toStdString();
}

TEST(SQLForm, ProjectionList)
{
    // A line counts when a tab or a semicolon splits it into exactly two fields. Of the lines here
    // the blank one, the two with three fields and the one without a separator are dropped,
    // leaving three. Spaces around a field are kept.
    const auto entries = parseProjectionList(QStringLiteral("Первая\t+proj=a\nВторая;+proj=b\n\nТри\tполя\tздесь\n"
                                                            "a;b;c\nбез разделителя\n Пробел \t +proj=c \n"));
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], qMakePair(QStringLiteral("Первая"), QStringLiteral("+proj=a")));
    EXPECT_EQ(entries[1], qMakePair(QStringLiteral("Вторая"), QStringLiteral("+proj=b")));
    EXPECT_EQ(entries[2], qMakePair(QStringLiteral(" Пробел "), QStringLiteral(" +proj=c ")));

    ModuleContextGuard keep;
    // Set before the form is built, as the second form below shows: with another directory its
    // list is hidden.
    projectContext().ModuleDir = QStringLiteral(VELKA_MODULE_DIR) + "/";
    SQLForm form;
    auto* combo = child<QComboBox>(&form, "ProjectionCombo");
    ASSERT_GT(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("-- Выберите проекцию --"));
    auto* text = child<QPlainTextEdit>(&form, "Proj4Text");
    const QString initial = text->toPlainText();
    EXPECT_TRUE(initial.startsWith("+proj=tmerc +lat_0=0 +lon_0=78.05"));
    combo->setCurrentIndex(2);
    EXPECT_EQ(text->toPlainText(), combo->itemData(2).toString());
    // Going back to the placeholder entry must leave the chosen projection in the text field,
    // hence the comparison with entry 2 again.
    combo->setCurrentIndex(0);
    EXPECT_EQ(text->toPlainText(), combo->itemData(2).toString());

    projectContext().ModuleDir = "/nonexistent/";
    SQLForm without;
    // The form is never shown, so isVisible() would be false in any case; isHidden() tells that
    // the combo itself was hidden.
    EXPECT_TRUE(child<QComboBox>(&without, "ProjectionCombo")->isHidden());
}

// One dialog object is run three times, so a result left from the accepted run must not leak into
// the next. Closing the window counts as cancelling.
TEST(SQLConnectionDialog, ResultOfEachWayOut)
{
    SQLConnectionDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Параметры подключения к БД"));
    EXPECT_EQ(dialog.passwordEdit->echoMode(), QLineEdit::Password);
    HostDialogDriver::instance().answerNext([](QWidget* d) { HostDialogActions::click(d, QStringLiteral("Подключиться")); });
    EXPECT_EQ(dialog.exec(), 1);
    HostDialogDriver::instance().answerNext([](QWidget* d) { HostDialogActions::click(d, QStringLiteral("Отмена")); });
    EXPECT_EQ(dialog.exec(), 0);
    HostDialogDriver::instance().answerNext([](QWidget* d) { d->close(); });
    EXPECT_EQ(dialog.exec(), 0);
}

// The page shows the project's TLS mode; a trial the server cannot give says
// why and leaves the project's mode, a trial that connects makes it the project's.
TEST(SQLForm, TheConnectionsTlsModeIsTheProjectsAndATrialKeepsItUntilItConnects)
{
    VELKA_REQUIRE_DB();
    ModuleContextGuard keep;
    TestDatabase db;
    pointAt(projectContext(), db);
    sql::setConnectionSecurity({QStringLiteral("prefer"), QStringLiteral("/etc/velka/ca.crt")});
    SQLForm form;
    auto* mode = child<QComboBox>(&form, "SslMode");
    EXPECT_EQ(mode->currentText(), "prefer");
    EXPECT_EQ(child<QLineEdit>(&form, "SslRootCert")->text(), "/etc/velka/ca.crt");

    // Looked up by item data, not by the text shown; an unknown value gives -1 and clears the
    // selection. The refusal expected below needs a server running without TLS.
    mode->setCurrentIndex(mode->findData(QStringLiteral("require")));
    child<QPushButton>(&form, "btn_testconnect")->click();
    const QString refused = child<QPlainTextEdit>(&form, "ConnOutput")->toPlainText();
    EXPECT_TRUE(refused.contains(QStringLiteral("не поддерживает защищенное соединение (TLS)"))) << refused.toStdString();
    EXPECT_EQ(sql::connectionSecurity().mode, "prefer");

    mode->setCurrentIndex(mode->findData(QStringLiteral("disable")));
    HostDialogActions::setText(&form, "SslRootCert", QString());
    child<QPushButton>(&form, "btn_testconnect")->click();
    EXPECT_TRUE(child<QPlainTextEdit>(&form, "ConnOutput")->toPlainText().endsWith(QStringLiteral("Подключение успешно.\n")));
    EXPECT_EQ(sql::connectionSecurity().mode, "disable");
    EXPECT_EQ(sql::connectionSecurity().rootCertificate, "");
    // PQsslInUse also returns 0 when there is no connection; the success message checked above is
    // what makes this zero mean an unencrypted session.
    EXPECT_EQ(PQsslInUse(projectContext().Connection), 0);
}
