#pragma once

#include "core/ProjectContext.h"
#include "nrxhostgate/hostdialogdriver.h"
#include "support/TestDatabase.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QString>
#include <QVector>

#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// The module's project context pointed at a test database for one test and
// disconnected again afterwards.
class ContextOnDatabase
{
public:
    explicit ContextOnDatabase(const TestDatabase& db, const QString& user = QString(),
                               const QString& password = QString())
    {
        ProjectContext& ctx = projectContext();
        ctx.SQLHost = db.srv().host;
        ctx.SQLPort = db.srv().port;
        ctx.SQLUser = user.isEmpty() ? db.srv().user : user;
        ctx.SQLPass = user.isEmpty() ? db.srv().password : password;
        ctx.SQLDatabase = db.name();
        connected = ctx.connectDatabase() || (ctx.Connection && PQstatus(ctx.Connection) == CONNECTION_OK);
    }
    ~ContextOnDatabase()
    {
        ProjectContext& ctx = projectContext();
        ctx.SQLHost.clear();
        ctx.reconnect();  // closes the connection
        ctx.SQLPort.clear();
        ctx.SQLUser.clear();
        ctx.SQLPass.clear();
        ctx.SQLDatabase.clear();
        ctx.Connected = false;
        ctx.AuditEnabled = true;
        ctx.Superuser = false;
        ctx.ProjectID = -1;
    }
    bool connected = false;
};

// A message box (or other modal dialog) as it was answered.
struct SeenBox
{
    QString title, text;
};

// Answers the next modal dialog: notes its title and text and presses the
// button (by standard name or text).
inline void answerBox(QVector<SeenBox>* seen, const QString& button = QStringLiteral("Ok"))
{
    HostDialogDriver::instance().answerNext([seen, button](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        seen->push_back({dialog->windowTitle(), box ? box->text() : QString()});
        HostDialogActions::click(dialog, button);
    });
}

// A cluster-wide login role of the test's own, dropped at the end (roles are
// shared by every database of the cluster, so the name carries the process id).
class TestRole
{
public:
    explicit TestRole(const QString& base, const QString& password = QStringLiteral("secret"))
        : name(QStringLiteral("%1_%2").arg(base, QString::number(QCoreApplication::applicationPid())))
    {
        TestDatabase::execMaintenance(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(quoted(), password));
    }
    ~TestRole() { dropRole(name); }
    QString quoted() const { return quote(name); }
    static QString quote(QString n) { return QLatin1Char('"') + n.replace('"', QLatin1String("\"\"")) + QLatin1Char('"'); }
    static void dropRole(const QString& role)
    {
        // Objects and privileges of the role in the test databases go with them.
        TestDatabase::execMaintenance(QStringLiteral("DROP OWNED BY %1").arg(quote(role)));
        TestDatabase::execMaintenance(QStringLiteral("DROP ROLE IF EXISTS %1").arg(quote(role)));
    }
    const QString name;
};
