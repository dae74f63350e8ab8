/*
 * Builds a trial form with a table, a colour map widget and a button, and answers the button with
 * a small modal dialog followed by two messages. The constructor leaves the button unconnected:
 * HelloUIDialogcmd joins it to OkButtonClick.
 */
#include "app/TestDialog.h"

#include "contours/ColorMapWidget.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

testdialog::testdialog(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("test_dialog"));
    resize(726, 319);
    setWindowTitle(QStringLiteral("Form"));
    auto* grid = new QGridLayout(this);
    auto* column = new QVBoxLayout;
    m_table = new QTableWidget(3, 3, this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    column->addWidget(m_table);
    auto* colors = new ColorMapWidget(this);
    colors->setObjectName(QStringLiteral("TestWidget"));
    colors->setFixedHeight(120);
    column->addWidget(colors);
    m_button = new QPushButton(QStringLiteral("OK"), this);
    m_button->setObjectName(QStringLiteral("pushButton"));
    column->addWidget(m_button);
    grid->addLayout(column, 0, 0);
}

void testdialog::OkButtonClick()
{
    // Lives on the stack, and as the parent of the controls below it deletes them when the
    // function returns.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("MoveTo"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* combo = new QComboBox(&dialog);
    combo->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    layout->addWidget(combo);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), &dialog);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    dialog.exec();

    // The dialog's result is not read, so OK and cancel both lead here. The message appears twice,
    // for i = 0 and 1, the second once the first is closed.
    for (int i = 0; i < 2; ++i)
        QMessageBox::information(this, QStringLiteral("QMessageBox"), QStringLiteral("Hello, signals and slots!"));
}
