#pragma once

#include <QDialog>

class QLineEdit;

// Asks again for the connection parameters when a project cannot connect.
// The caller fills and reads the five edits; the dialog itself only accepts
// ("Подключиться") or rejects ("Отмена", Escape, closing the window).
class SQLConnectionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SQLConnectionDialog(QWidget* parent = nullptr);

    QLineEdit* hostEdit;
    QLineEdit* portEdit;
    QLineEdit* databaseEdit;
    QLineEdit* userEdit;
    QLineEdit* passwordEdit;

private slots:
    void onConnectClicked();
};
