#pragma once

#include "core/ServerAdmin.h"

#include <QDialog>
#include <memory>

namespace Ui { class AdminForm; }
class QStandardItemModel;

// Administration of the database server with credentials typed into the
// dialog: login roles, databases, privileges, owners and the audit switch.
// Needs no loaded project; only the server address and port come from it.
class AdminForm : public QDialog
{
    Q_OBJECT
public:
    explicit AdminForm(QWidget* parent = nullptr);
    ~AdminForm() override;

private slots:
    void onConnectClicked();
    void onCreateUserClicked();
    void onDeleteUserClicked();
    void onDeleteDbClicked();
    void onGrantDbClicked();
    void onOwnerDbClicked();
    void onToggleLogClicked();

private:
    void loadLists();
    void clearLists();
    void showDbError(const QString& text);
    // Shows the server's refusal when the step was not done; done.
    bool succeeded(bool done, const QString& error);
    void updateGroupTitle();
    // True for the server's administrator; anyone else is told that only he
    // may do `what` ("Удалять пользователей").
    bool refuseNonAdministrator(const QString& what);
    QString selectedUser() const;
    // The text of a column of dbTable's current row; null without a current row.
    QString selectedDbCell(int column) const;
    // Runs a grant or owner call of the server administration for the
    // selected database and role, its notes into `notes`; false (after a
    // warning when something is not selected, or the server's refusal) when
    // it was not done.
    bool runForSelection(bool (ServerAdmin::*call)(const QString& database, const QString& role, QStringList* notes,
                                                   QString* error) const,
                         QStringList* notes);

    std::unique_ptr<Ui::AdminForm> ui;
    ServerAdmin admin;
    QStandardItemModel* usersModel = nullptr;
    QStandardItemModel* databasesModel = nullptr;
};
