/*
 * Runs the page where a project's database connection and map projection are edited, tested and
 * applied. Values go from the project context into the widgets through fillFromContext and back
 * through testConnection or saveParameters; the connection security is held apart from the
 * context, in the sql namespace. A successful test unlocks saving and connecting, and
 * connectProject then moves the project to the named database or keeps its session. The projection
 * has its own path: loadProjection reads it, saveProjection stores it and has the geometries
 * recomputed.
 */
#include "core/SQLForm.h"

#include "core/ConnectionFailure.h"
#include "core/PaletteRefreshHook.h"
#include "core/ProjectContext.h"
#include "core/ProjectFile.h"
#include "core/Sql.h"
#include "ui_SQLForm.h"

#include <QFile>
#include <QMessageBox>

namespace {

// The line the page shows when the geometries were kept from being recomputed.
QString keptGeometriesText(const QString& why)
{
    return QStringLiteral("Геометрия в PostGIS не обновлена: %1").arg(why);
}

} // namespace

// Indexed by the position in the SQL_type list, so both must keep the same order.
const QString defaultPorts[3] = {QStringLiteral("5432"), QStringLiteral("3306"), QStringLiteral("1434")};

// Reads one name and value pair from each line. Empty lines and lines that do not split into
// exactly two parts are dropped without a message; the parts are not trimmed, and one of them may
// be empty.
QVector<QPair<QString, QString>> parseProjectionList(const QString& text)
{
    QVector<QPair<QString, QString>> entries;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.isEmpty())
            continue;
        QStringList parts = line.split(QLatin1Char('\t'));
        // A tab is tried first, so a value may contain semicolons: "A<tab>b;c" gives A and "b;c",
        // while "A;b" is split here.
        if (parts.size() != 2)
            parts = line.split(QLatin1Char(';'));
        if (parts.size() == 2)
            entries.append({parts[0], parts[1]});
    }
    return entries;
}

SQLForm::SQLForm(QWidget* parent)
    : QWidget(parent), ui(new Ui::SQLform)
{
    ui->setupUi(this);
    // The item's data, not its caption, is the mode that securityTyped reads back.
    ui->SslMode->addItem(QStringLiteral("по умолчанию"), QString());
    for (const QString& mode : sql::sslModes())
        ui->SslMode->addItem(mode, mode);
    fillFromContext();
    loadProjection();
    loadProjectionList();
    // Both buttons stay off until testConnection has made a connection with the typed parameters.
    ui->btn_saveparams->setEnabled(false);
    ui->ConnectBTN->setEnabled(false);
    connect(ui->btn_testconnect, &QPushButton::clicked, this, &SQLForm::testConnection);
    connect(ui->btn_saveparams, &QPushButton::clicked, this, &SQLForm::saveParameters);
    connect(ui->btn_updategeom, &QPushButton::clicked, this, &SQLForm::updateGeometry);
    // activated is sent only for a choice by the user, so fillFromContext can set the index
    // without the saved port being replaced by a default.
    connect(ui->SQL_type, QOverload<int>::of(&QComboBox::activated), this, &SQLForm::serverKindChanged);
    connect(ui->ConnectBTN, &QPushButton::clicked, this, &SQLForm::connectProject);
}

SQLForm::~SQLForm() = default;

void SQLForm::fillFromContext()
{
    ProjectContext& ctx = projectContext();
    ui->SQL_host->setText(ctx.SQLHost);
    ui->SQL_port->setText(ctx.SQLPort);
    ui->SQL_type->setCurrentIndex(ctx.SQLType);
    ui->Database->setText(ctx.SQLDatabase);
    ui->Username->setText(ctx.SQLUser);
    ui->Password->setText(ctx.SQLPass);
    const sql::ConnectionSecurity security = sql::connectionSecurity();
    // A mode libpq does not know, written into the file by hand, is shown as it
    // stands: the connection then says why it is refused.
    if (ui->SslMode->findData(security.mode) < 0)
        ui->SslMode->addItem(security.mode, security.mode);
    // The mode is in the list by now, added just above if need be, so the search finds it.
    ui->SslMode->setCurrentIndex(ui->SslMode->findData(security.mode));
    ui->SslRootCert->setText(security.rootCertificate);
    ui->btn_updategeom->setEnabled(ctx.checkConnection());
}

// The list of ready projections is not read again; the constructor has filled it from its file.
void SQLForm::loadFromContext()
{
    fillFromContext();
    loadProjection();
}

void SQLForm::serverKindChanged(int index)
{
    // Replaces even a port typed by hand. The bounds are those of defaultPorts; an index of -1, no
    // choice, leaves the port alone.
    if (index >= 0 && index < 3)
        ui->SQL_port->setText(defaultPorts[index]);
    ui->ConnOutput->clear();
}

sql::ConnectionSecurity SQLForm::securityTyped() const
{
    return {ui->SslMode->currentData().toString(), ui->SslRootCert->text().trimmed()};
}

// Tries the typed parameters on a separate context and, if they work, copies them into the
// project's. Only the server kind at index 0 can be tested; for the others the button does
// nothing.
void SQLForm::testConnection()
{
    if (ui->SQL_type->currentIndex() != 0)
        return;
    ui->ConnOutput->clear();
    // A context of its own for the trial: the project's connection stays as it is.
    ProjectContext trial;
    trial.SQLHost = ui->SQL_host->text();
    trial.SQLPort = ui->SQL_port->text();
    trial.SQLDatabase = ui->Database->text();
    trial.SQLUser = ui->Username->text();
    trial.SQLPass = ui->Password->text();
    // The security settings are shared by all connections and not part of a context, so the
    // project's are kept here and put back if the trial fails. After a success the typed ones stay
    // in force along with the other parameters.
    const sql::ConnectionSecurity projectSecurity = sql::connectionSecurity();
    sql::setConnectionSecurity(securityTyped());
    // Neither the password nor the connection string is shown.
    QString output = connectionTargetText(trial.SQLHost, trial.SQLPort, trial.SQLDatabase, trial.SQLUser);
    if (!trial.reconnect()) {
        // A connection object that exists can explain its failure; without one the attempt is
        // reported as lacking a server address. The text is made here because it needs the trial's
        // connection, which does not outlive this function.
        output += QLatin1Char('\n') + (trial.Connection ? connectionFailureText(trial.Connection, trial.SQLHost, trial.SQLPort,
                                                                                 trial.SQLDatabase, trial.SQLUser, trial.SQLPass)
                                                          : QStringLiteral("Не указан адрес сервера"));
        ui->ConnOutput->setPlainText(output);
        sql::setConnectionSecurity(projectSecurity);
        return;
    }
    output += QStringLiteral("\nПодключение успешно.\n");
    ui->ConnOutput->setPlainText(output);
    ui->btn_saveparams->setEnabled(true);
    ui->ConnectBTN->setEnabled(true);

    // The tested parameters become the project's. A working project
    // connection stays where it is: the current position, its drawing and the
    // caches belong to its database until "Подключить" reloads them, and
    // commands must not write into the tested one meanwhile. Without one the
    // project connects with the tested parameters.
    ProjectContext& ctx = projectContext();
    ctx.SQLType = 0;
    ctx.SQLDatabase = trial.SQLDatabase;
    ctx.SQLHost = trial.SQLHost;
    ctx.SQLPort = trial.SQLPort;
    ctx.SQLUser = trial.SQLUser;
    ctx.SQLPass = trial.SQLPass;
    // The right side runs only when the left is false, so a working connection is never replaced
    // here.
    ctx.Connected = (ctx.Connection && PQstatus(ctx.Connection) == CONNECTION_OK) || ctx.reconnect();
}

// Puts the typed values into the context before connecting, so they stay there even when the
// connection fails. The projection and the project file are saved only after a successful
// connection.
void SQLForm::saveParameters()
{
    ProjectContext& ctx = projectContext();
    ctx.SQLType = ui->SQL_type->currentIndex();
    ctx.SQLHost = ui->SQL_host->text();
    ctx.SQLPort = ui->SQL_port->text();
    ctx.SQLDatabase = ui->Database->text();
    ctx.SQLUser = ui->Username->text();
    ctx.SQLPass = ui->Password->text();
    sql::setConnectionSecurity(securityTyped());
    if (ctx.SQLType != 0 || !ctx.reconnect())
        return;
    ctx.Connected = true;
    // Takes the typed projection into the context before the project file is written from that
    // context.
    saveProjection();
    ctx.saveProjectFile();
}

void SQLForm::updateGeometry()
{
    // Geometries kept from their recomputation (a table held) are said once.
    if (!saveProjection().isEmpty())
        return;
    // An empty answer from saveProjection means either that the refresh was not held up or that
    // the projection was not stored. The refresh is therefore run here for its own result, which
    // picks the message below.
    const GeometriesRefresh refreshed = projectContext().updateElementGeometries();
    if (!refreshed.keptFrom.isEmpty())
        ui->ConnOutput->appendPlainText(keptGeometriesText(refreshed.keptFrom));
    else
        ui->ConnOutput->appendPlainText(refreshed.whole
                                            ? QStringLiteral("Геометрия элементов, контуров и профилей в PostGIS обновлена")
                                            : QStringLiteral("Геометрия в PostGIS обновлена не полностью: нет соединения "
                                                             "с базой данных или параметры проекции неверны"));
}

namespace {

// Whether the project's working session is already the one the parameters name.
bool sessionIsTheNamedOne(const ProjectContext& ctx)
{
    PGconn* conn = ctx.Connection;
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return false;
    // libpq may return null for a parameter, which is compared as empty text.
    const auto same = [](const char* value, const QString& text) { return QString::fromUtf8(value ? value : "") == text; };
    return same(PQhost(conn), ctx.SQLHost) && same(PQport(conn), ctx.SQLPort) && same(PQdb(conn), ctx.SQLDatabase)
           && same(PQuser(conn), ctx.SQLUser);
}

} // namespace

// Applies the parameters held in the context, not the ones now in the fields. The session is
// compared first, the user is asked if a different working one would be lost, and only then are
// the connection, the position and the lists changed.
void SQLForm::connectProject()
{
    ProjectContext& ctx = projectContext();
    // The same user on the same database keeps the session: the hold on the
    // position's drawing, the position and the cycles stay; the lists are read again.
    const bool sameSession = sessionIsTheNamedOne(ctx);
    const bool working = ctx.Connection && PQstatus(ctx.Connection) == CONNECTION_OK;
    // Without a working session there is no position, hold or cycle of it to lose.
    if (working && !sameSession) {
        const QString question =
            QStringLiteral("Подключить проект к базе данных \"%1\" (сервер %2, порт %3, пользователь \"%4\")?\n\n"
                           "Текущая позиция будет закрыта вместе с ее чертежом: несохраненные изменения чертежа "
                           "в базу данных не попадут. Захват чертежа позиции будет снят, и чертеж сможет забрать "
                           "другой пользователь. Исходный и текущий циклы будут сброшены.")
                .arg(ctx.SQLDatabase, ctx.SQLHost, ctx.SQLPort, ctx.SQLUser);
        // "No" is the default button, and any answer but "Yes" leaves before anything has changed.
        if (QMessageBox::question(this, QStringLiteral("Подключение к базе данных"), question,
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return;
    }
    if (ctx.checkConnection()) {
        if (!sameSession) {
            ctx.connectDatabase();
            // Ids of the former database mean nothing in the new one, so the position and both
            // cycles are set to -1.
            ctx.setCurrentPosition(-1);
            ctx.BaseCycleID = -1;
            ctx.CurrentCycleID = -1;
        }
        // Read after the switch, so that it comes from the database now connected.
        loadProjection();
        QString listsUnread;
        const bool listsRead = static_cast<bool>(ctx.loadCaches(&listsUnread));
        // When the lists could not be read, this sentence ends after the session part and the
        // reason follows as a line of its own.
        if (sameSession)
            ui->ConnOutput->appendPlainText(
                QStringLiteral("Соединение с базой данных \"%1\" сохранено: текущая позиция, ее чертеж и циклы "
                               "остались прежними%2")
                    .arg(ctx.SQLDatabase, listsRead ? QStringLiteral(", списки циклов, состояний и прогнозов "
                                                                     "прочитаны заново.")
                                                    : QStringLiteral(".")));
        if (!listsRead)
            ui->ConnOutput->appendPlainText(listsUnread);
        ctx.loadLevelMaps();
    }
    // Reached without a connection too, so the palettes are refreshed in either case; only a
    // declined question skips it.
    refreshPalettes();
}

void SQLForm::loadProjection()
{
    ProjectContext& ctx = projectContext();
    const sql::Result r = sql::exec(ctx.Connection,
                                    QStringLiteral("select proj4text from spatial_ref_sys where srid = 9999"));
    // A failed query or a missing row keeps the projection the context already has.
    if (r.tuplesOk() && r.rows() > 0)
        ctx.Proj4 = r.text(0, 0);
    // A database without the project's projection shows the one the project knows.
    if (!ctx.Proj4.isEmpty())
        ui->Proj4Text->setPlainText(ctx.Proj4);
}

// Returns why the geometries were kept from being recomputed. Empty text covers both a refresh
// that was not held up and a projection that could not be stored, so it does not prove success.
QString SQLForm::saveProjection()
{
    ProjectContext& ctx = projectContext();
    // Set before the attempt to store it, so the context holds the typed projection even if the
    // database does not take it.
    ctx.Proj4 = ui->Proj4Text->toPlainText();
    if (!ctx.storeProjection())
        return QString();
    ui->ConnOutput->appendPlainText(QStringLiteral("Параметры проекции сохранены"));
    // The geometries depend on the projection, so storing a new one has to be followed by their
    // recomputation.
    const GeometriesRefresh refreshed = ctx.updateElementGeometries();
    if (!refreshed.keptFrom.isEmpty())
        ui->ConnOutput->appendPlainText(keptGeometriesText(refreshed.keptFrom));
    return refreshed.keptFrom;
}

void SQLForm::loadProjectionList()
{
    QString folder = projectContext().ModuleDir;
    // The relative path is appended without a separator, so ModuleDir has to end in a slash of
    // either kind.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QFile file(folder + QStringLiteral("config/msk_proj.csv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Without the file only the ready choices are gone; a projection can still be typed into
        // the text field.
        ui->ProjectionCombo->hide();
        return;
    }
    ui->ProjectionCombo->show();
    ui->ProjectionCombo->clear();
    // Takes index 0, which projectionChosen ignores, so a real projection starts at index 1.
    ui->ProjectionCombo->addItem(QStringLiteral("-- Выберите проекцию --"));
    for (const auto& entry : parseProjectionList(QString::fromUtf8(file.readAll())))
        ui->ProjectionCombo->addItem(entry.first, entry.second);
    // Connected after the filling, because adding the first item already changes the current
    // index. The unique connection keeps a second call from making the slot run twice for one
    // choice.
    connect(ui->ProjectionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SQLForm::projectionChosen, Qt::UniqueConnection);
}

void SQLForm::projectionChosen(int index)
{
    if (index <= 0)
        return;
    // Only the text field changes here; the projection reaches the context and the database
    // through saveProjection.
    ui->Proj4Text->setPlainText(ui->ProjectionCombo->itemData(index).toString());
}
