/*
 * Builds a form of five named edits with a connect and a cancel button, and turns the buttons into
 * the dialog's result. Nothing is checked, stored or connected here: the caller fills the edits
 * before showing the dialog and reads them afterwards, while the dialog still exists.
 */
#include "core/SQLConnectionDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The parent owns the edit, and the object name lets it be found with findChild.
QLineEdit* edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

} // namespace

SQLConnectionDialog::SQLConnectionDialog(QWidget* parent)
    : QDialog(parent),
      hostEdit(edit(this, "hostEdit")),
      portEdit(edit(this, "portEdit")),
      databaseEdit(edit(this, "databaseEdit")),
      userEdit(edit(this, "userEdit")),
      passwordEdit(edit(this, "passwordEdit"))
{
    setWindowTitle(QStringLiteral("Параметры подключения к БД"));
    setMinimumWidth(350);
    // Only the display is masked; text() still gives the caller the password as typed.
    passwordEdit->setEchoMode(QLineEdit::Password);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Сервер:"), hostEdit);
    form->addRow(QStringLiteral("Порт:"), portEdit);
    form->addRow(QStringLiteral("База данных:"), databaseEdit);
    form->addRow(QStringLiteral("Пользователь:"), userEdit);
    form->addRow(QStringLiteral("Пароль:"), passwordEdit);

    auto* connectButton = new QPushButton(QStringLiteral("Подключиться"), this);
    connectButton->setObjectName(QStringLiteral("connectButton"));
    // Enter in one of the edits then works as a press of this button.
    connectButton->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(connectButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    // The form and the button row have no parent until they are added here, after which this
    // layout owns them.
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(connectButton, &QPushButton::clicked, this, &SQLConnectionDialog::onConnectClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Accepts whatever the edits hold, empty ones included, so the caller has to check the values.
void SQLConnectionDialog::onConnectClicked()
{
    accept();
}
