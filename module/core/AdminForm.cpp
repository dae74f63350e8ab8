/*
 * Manages the roles and databases of a PostgreSQL server over a connection of its own, held in
 * admin, not over the project's. A successful connection opens the tabs and loads two lists;
 * handlers that need a role or a database take it from the current row, call admin and read the
 * lists anew. The list models are also the state the handlers work from: names, counts and the
 * audit flag come from the cells as last loaded, so the column numbers used in the handlers must
 * match the order in which loadLists fills a row.
 */
#include "core/AdminForm.h"

#include "core/ProjectContext.h"
#include "core/RefusedRead.h"
#include "ui_AdminForm.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QStandardItemModel>

namespace {

const char* const kRedStatus = "color: red; font-weight: bold;";
const char* const kGreenStatus = "color: green; font-weight: bold;";

bool present(const QModelIndex& index)
{
    return index.row() >= 0 && index.column() >= 0 && index.model();
}

// The item itself refuses editing, because the constructor turns off the edit triggers of
// usersList only. The cells are later read back as the names to grant to, alter or drop, so typed
// text must not get into them.
QStandardItem* readOnlyItem(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

} // namespace

// The models belong to the dialog through their parent and must be set on the views before the
// signals are connected: setModel gives a view a new selection model, and a connection made to an
// earlier one would not follow.
AdminForm::AdminForm(QWidget* parent)
    : QDialog(parent), ui(new Ui::AdminForm)
{
    ui->setupUi(this);
    usersModel = new QStandardItemModel(this);
    databasesModel = new QStandardItemModel(this);
    ui->usersList->setModel(usersModel);
    ui->dbTable->setModel(databasesModel);
    ui->usersList->setEditTriggers(QAbstractItemView::NoEditTriggers);

    ui->hostEdit->setText(projectContext().SQLHost);
    ui->portEdit->setText(projectContext().SQLPort);
    ui->userEdit->setText(QStringLiteral("postgres"));
    // The administrator's password goes as securely as the project's
    // sessions go: with the open project's TLS settings, as they stand (its
    // "по умолчанию" too). With none open they are asked for, an encrypted
    // connection offered first: libpq's own choice would send the password
    // in the clear to a server without TLS.
    for (const QString& mode : sql::sslModes())
        ui->sslModeCombo->addItem(mode, mode);
    const sql::ConnectionSecurity security = projectContext().SQLHost.isEmpty()
                                                 ? sql::ConnectionSecurity{QStringLiteral("require"), QString()}
                                                 : sql::connectionSecurity();
    // A mode missing from the list gets an item of its own, so that the search below finds it. An
    // empty mode is shown as "по умолчанию" but keeps the empty string as its data, which is why
    // onConnectClicked reads currentData and not the visible text.
    if (ui->sslModeCombo->findData(security.mode) < 0)
        ui->sslModeCombo->addItem(security.mode.isEmpty() ? QStringLiteral("по умолчанию") : security.mode,
                                  security.mode);
    ui->sslModeCombo->setCurrentIndex(ui->sslModeCombo->findData(security.mode));
    ui->sslRootCertEdit->setText(security.rootCertificate);

    connect(ui->connectBtn, &QPushButton::clicked, this, &AdminForm::onConnectClicked);
    connect(ui->addUserBtn, &QPushButton::clicked, this, &AdminForm::onCreateUserClicked);
    connect(ui->deleteUserBtn, &QPushButton::clicked, this, &AdminForm::onDeleteUserClicked);
    connect(ui->deleteDbBtn, &QPushButton::clicked, this, &AdminForm::onDeleteDbClicked);
    connect(ui->grantDbBtn, &QPushButton::clicked, this, &AdminForm::onGrantDbClicked);
    connect(ui->ownerDbBtn, &QPushButton::clicked, this, &AdminForm::onOwnerDbClicked);
    connect(ui->toggleLogBtn, &QPushButton::clicked, this, &AdminForm::onToggleLogClicked);
    connect(ui->usersList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &AdminForm::updateGroupTitle);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Nothing in the tabs can be used until onConnectClicked succeeds.
    ui->tabWidget->setEnabled(false);
    ui->statusLabel->setStyleSheet(QString::fromLatin1(kRedStatus));
}

// The models and views are children, deleted by the base class after this class's members are
// gone. Blocking the selection signals keeps updateGroupTitle from being called in that phase,
// when it could no longer use ui.
AdminForm::~AdminForm()
{
    ui->usersList->selectionModel()->blockSignals(true);
    ui->dbTable->selectionModel()->blockSignals(true);
}

void AdminForm::showDbError(const QString& text)
{
    QMessageBox::critical(this, QStringLiteral("Ошибка БД"), text, QMessageBox::Ok);
}

// Passes the result through and shows the error on failure, so a handler can call admin and leave
// in one condition. The error is taken by reference: the call that fills it is an argument of the
// same expression, and a copy could be made before it is filled.
bool AdminForm::succeeded(bool done, const QString& error)
{
    if (!done)
        showDbError(error);
    return done;
}

// Null when no role is current; the handlers test for that with isNull.
QString AdminForm::selectedUser() const
{
    const QModelIndex index = ui->usersList->currentIndex();
    return present(index) ? index.data().toString() : QString();
}

// Reads any column of the current row, whichever cell was clicked. A null string means that no row
// is chosen, so an empty cell is turned into an empty but non-null string; otherwise callers that
// test isNull would take a blank cell for a missing choice.
QString AdminForm::selectedDbCell(int column) const
{
    const QModelIndex index = ui->dbTable->currentIndex();
    if (!present(index))
        return QString();
    const QString text = databasesModel->index(index.row(), column).data().toString();
    return text.isNull() ? QStringLiteral("") : text;
}

void AdminForm::updateGroupTitle()
{
    const QModelIndex index = ui->usersList->currentIndex();
    ui->dbOpsGroup->setTitle(index.isValid()
                                 ? QStringLiteral("Операции с выбранной БД → ") + index.data().toString()
                                 : QStringLiteral("Операции с выбранной БД"));
}

void AdminForm::onConnectClicked()
{
    QString error;
    if (!admin.connect({ui->hostEdit->text(), ui->portEdit->text(), ui->userEdit->text(), ui->passEdit->text(),
                        {ui->sslModeCombo->currentData().toString(), ui->sslRootCertEdit->text().trimmed()}},
                       &error)) {
        // A failed attempt also empties the lists, so that rows from an earlier connection do not
        // stay on show under the status of no connection.
        showDbError(error);
        clearLists();
        ui->tabWidget->setEnabled(false);
        ui->statusLabel->setText(QStringLiteral("Не подключено"));
        ui->statusLabel->setStyleSheet(QString::fromLatin1(kRedStatus));
        return;
    }
    // Set before loadLists, which disables the tabs again and turns the status red when the server
    // refuses the lists; in the other order that refusal would be overwritten.
    ui->tabWidget->setEnabled(true);
    ui->statusLabel->setText(QStringLiteral("Подключено ✓"));
    ui->statusLabel->setStyleSheet(QString::fromLatin1(kGreenStatus));
    loadLists();
}

// Signals of the role list are blocked so that the clearing does not run updateGroupTitle.
// Clearing a QStandardItemModel drops its column headings as well, so loadLists has to set them
// again after each call.
void AdminForm::clearLists()
{
    ui->usersList->selectionModel()->blockSignals(true);
    usersModel->clear();
    databasesModel->clear();
    ui->usersList->selectionModel()->blockSignals(false);
}

// Reads both lists before it shows either, so the form never has roles from a good read beside
// databases from a refused one. It runs after a connection and after the changes made by the
// handlers.
void AdminForm::loadLists()
{
    if (!admin.connected())
        return;
    // The role and the database chosen stay chosen, so that the next button needs no new choice.
    const QString user = selectedUser();
    // Both names must be taken before clearLists, which removes the rows they are read from.
    const QString database = selectedDbCell(0);
    clearLists();
    const RowsRead<QStringList> roles = admin.roles();
    // When the roles are refused the databases are not asked for, and the refusal is carried over
    // into the second result. One test of listed therefore covers both reads, and dereferencing
    // roles further down is valid.
    const RowsRead<QVector<ServerAdmin::Database>> listed =
        roles ? admin.databases() : RowsRead<QVector<ServerAdmin::Database>>(roles.refusal());
    // Lists the server refused would pass for a server without users or
    // databases: nothing is listed and nothing can be chosen, the status says why.
    if (!listed) {
        ui->tabWidget->setEnabled(false);
        const QString text =
            QStringLiteral("Списки пользователей и баз данных не прочитаны с сервера: %1").arg(listed.why());
        ui->statusLabel->setText(text);
        ui->statusLabel->setStyleSheet(QString::fromLatin1(kRedStatus));
        showRefusedRead(this, text);
        return;
    }
    for (const QString& role : *roles)
        usersModel->appendRow(readOnlyItem(role));
    databasesModel->setHorizontalHeaderLabels({QStringLiteral("БД"), QStringLiteral("Владелец"),
                                               QStringLiteral("Таблиц"), QStringLiteral("Строк"),
                                               QStringLiteral("Аудит"), QStringLiteral("Подключаются")});
    for (const ServerAdmin::Database& db : *listed) {
        // Why the rows were not counted, shown over the cell and said before a deletion.
        QStandardItem* rows = readOnlyItem(db.rows);
        rows->setToolTip(db.unread);
        // The handlers rely on this order: 0 name, 1 owner, 2 tables, 3 rows, 4 audit, 5 who may
        // connect. Moving a column means changing the calls of selectedDbCell and the tooltip
        // lookup in onDeleteDbClicked.
        databasesModel->appendRow({readOnlyItem(db.name), readOnlyItem(db.owner), readOnlyItem(db.tables), rows,
                                   readOnlyItem(db.audit), readOnlyItem(db.reach)});
    }
    ui->dbTable->horizontalHeader()->setStretchLastSection(true);
    ui->dbTable->resizeColumnsToContents();
    // Rows are found again by name, since their positions may have changed. After a role is
    // dropped its name matches nothing and no role is made current; otherwise setting the current
    // index also brings the group title up to date.
    const QList<QStandardItem*> users = user.isEmpty() ? QList<QStandardItem*>() : usersModel->findItems(user);
    if (!users.isEmpty())
        ui->usersList->setCurrentIndex(users.first()->index());
    const QList<QStandardItem*> databases =
        database.isEmpty() ? QList<QStandardItem*>() : databasesModel->findItems(database);
    if (!databases.isEmpty())
        ui->dbTable->setCurrentIndex(databases.first()->index());
}

void AdminForm::onCreateUserClicked()
{
    if (!admin.connected())
        return;
    const QString name = ui->newUserNameEdit->text().trimmed();
    const QString password = ui->newUserPassEdit->text().trimmed();
    // Tested after trimming, so a name made of spaces counts as empty.
    if (name.isEmpty() || password.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Имя и пароль не могут быть пустыми"));
        return;
    }
    QString error;
    if (!succeeded(admin.createRole(name, password, &error), error))
        return;
    QMessageBox::information(this, QStringLiteral("Успех"), QStringLiteral("Пользователь создан"));
    loadLists();
}

void AdminForm::onDeleteUserClicked()
{
    const QString name = selectedUser();
    if (!admin.connected() || name.isNull())
        return;
    // Compared without regard to case, so "Postgres" is refused like "postgres".
    for (const char* reserved : {"postgres", "reader", "edb"}) {
        if (name.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0) {
            QMessageBox::warning(this, QStringLiteral("Ошибка"),
                                 QStringLiteral("Нельзя удалить суперпользователя postgres,reader,edb"));
            return;
        }
    }
    if (name.compare(ui->userEdit->text(), Qt::CaseInsensitive) == 0) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"),
                             QStringLiteral("Нельзя удалить пользователя, под которым выполнено подключение"));
        return;
    }
    if (!refuseNonAdministrator(QStringLiteral("Удалять пользователей")))
        return;
    // Everything the deletion touches is named first, read from every
    // database; the deletion does that or nothing.
    const ServerAdmin::RoleDeletion deletion = admin.roleDeletion(name);
    QString question = QStringLiteral("Удалить пользователя ") + name + QStringLiteral("?");
    const QStringList lines = deletion.lines();
    if (!lines.isEmpty())
        question += QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
    if (QMessageBox::question(this, QStringLiteral("Удаление"), question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    QStringList notes;
    QString error;
    const bool dropped = admin.dropRole(deletion, &notes, &error);
    // The lists are read again whether or not the role was dropped, and before the error or the
    // notes are shown. The name is a copy, so the reload does not affect the message below.
    loadLists();
    if (!succeeded(dropped, error))
        return;
    if (!notes.isEmpty())
        QMessageBox::information(this, QStringLiteral("Удаление"),
                                 (QStringList{QStringLiteral("Пользователь %1 удален.").arg(name)} + notes)
                                     .join(QLatin1Char('\n')));
}

// Returns true when the user may go on and false after the warning, the reverse of what the name
// suggests. The text in what opens the sentence, so it has to fit before "может только".
bool AdminForm::refuseNonAdministrator(const QString& what)
{
    if (admin.administrator())
        return true;
    QMessageBox::warning(this, QStringLiteral("Ошибка"),
                         QStringLiteral("%1 может только администратор сервера (суперпользователь); пользователь %2 "
                                        "им не является. Подключитесь как администратор.")
                             .arg(what, ui->userEdit->text()));
    return false;
}

void AdminForm::onDeleteDbClicked()
{
    const QString name = selectedDbCell(0);
    if (!admin.connected() || name.isNull())
        return;
    for (const char* system : {"template0", "template1", "postgres"}) {
        if (name.compare(QLatin1String(system), Qt::CaseInsensitive) == 0) {
            QMessageBox::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Нельзя удалить системную БД"));
            return;
        }
    }
    if (!refuseNonAdministrator(QStringLiteral("Удалять базы данных")))
        return;
    const QString tables = selectedDbCell(2);
    const QString rows = selectedDbCell(3);
    // The reason for an uncounted table set is kept only as the tooltip of the rows cell, where
    // loadLists put it.
    const QString unreadRows =
        databasesModel->index(ui->dbTable->currentIndex().row(), 3).data(Qt::ToolTipRole).toString();
    // The order of the cases matters: "-" in the tables cell is tested first and decides whatever
    // the rows cell holds. With tables "12" and rows "-" the third text is chosen, a database that
    // is not a project's with 12 tables; with rows "340" the last one, which gives 340 records.
    QString question = tables == QLatin1String("-")
                           ? QStringLiteral("БД '%1' не удалось открыть: сколько в ней таблиц и записей, неизвестно.").arg(name)
                       : rows == ServerAdmin::kUnreadCount
                           ? QStringLiteral("Записи БД '%1' не сосчитаны: %2.").arg(name, unreadRows)
                       : rows == QLatin1String("-")
                           ? QStringLiteral("БД '%1' не является БД проекта; таблиц в ней: %2.").arg(name, tables)
                           : QStringLiteral("В БД '%1' содержится %2 записей.").arg(name, rows);
    // Every table is named with its rows: nothing goes that the question did not name.
    const QStringList listed = admin.tablesOf(name);
    if (!listed.isEmpty())
        question += QStringLiteral("\nБудут удалены таблицы:\n  ") + listed.join(QStringLiteral("\n  "));
    QMessageBox ask(QMessageBox::Warning, QStringLiteral("Удаление БД"), question + QStringLiteral("\nУдалить?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Pressing Enter without reading must not delete the database.
    ask.setDefaultButton(QMessageBox::No);
    if (ask.exec() != QMessageBox::Yes)
        return;
    QString error;
    if (!succeeded(admin.dropDatabase(name, &error), error))
        return;
    loadLists();
}

// Shared by the grant and owner buttons, which differ only in the ServerAdmin method and the
// message afterwards. The method gets the database first and the user second; both are QString, so
// the compiler would not notice a swap. False means that nothing was done or that the call failed,
// with the user already told unless there is no connection.
bool AdminForm::runForSelection(bool (ServerAdmin::*call)(const QString&, const QString&, QStringList*, QString*) const,
                                QStringList* notes)
{
    if (!admin.connected())
        return false;
    const QString user = selectedUser();
    const QString database = selectedDbCell(0);
    if (user.isNull() || database.isNull()) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Выберите пользователя и БД"));
        return false;
    }
    QString error;
    return succeeded((admin.*call)(database, user, notes, &error), error);
}

void AdminForm::onGrantDbClicked()
{
    QStringList notes;
    if (!runForSelection(&ServerAdmin::grantAll, &notes))
        return;
    QMessageBox::information(this, QStringLiteral("Успех"),
                             (QStringList{QStringLiteral("Права назначены")} + notes).join(QStringLiteral("\n\n")));
    // Who may connect has changed: the list says so at once.
    loadLists();
}

void AdminForm::onOwnerDbClicked()
{
    QStringList notes;
    if (!runForSelection(&ServerAdmin::setOwner, &notes))
        return;
    QStringList lines = {QStringLiteral("Владелец изменен"),
                         QStringLiteral("Владелец проекта может давать другим пользователям права на эту БД, "
                                        "которые есть у него самого, и отзывать выданные им права. Владельцем "
                                        "самой БД на сервере остается администратор.")};
    QMessageBox::information(this, QStringLiteral("Успех"), (lines + notes).join(QStringLiteral("\n\n")));
    loadLists();
}

void AdminForm::onToggleLogClicked()
{
    if (!admin.connected()) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Нет подключения"));
        return;
    }
    const QString database = selectedDbCell(0);
    if (database.isNull()) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Выберите БД"));
        return;
    }
    // The new state is the opposite of the cell as last loaded: "on" or "ON" gives off, and any
    // other text gives on. The reload at the end keeps the next click working from the new value.
    const bool on = selectedDbCell(4).compare(QLatin1String("on"), Qt::CaseInsensitive) != 0;
    QStringList others;
    QString error;
    if (!succeeded(admin.setAudit(database, on, &others, &error), error))
        return;
    QString message = QStringLiteral("Аудит для '%1' установлен: %2")
                          .arg(database, on ? QStringLiteral("on") : QStringLiteral("off"));
    if (!others.isEmpty())
        message += QStringLiteral("\n%nДля вступления  в силу необходимо  переоткрыть проект:\n")
                   + others.join(QLatin1Char('\n'));
    QMessageBox::information(this, QStringLiteral("Успех"), message);
    loadLists();
}
