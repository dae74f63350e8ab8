/*
 * Lets the user pick a device file, say which column is what, and import the result. Each change
 * of file, separator, encoding or column role ends in buildPreview, which rebuilds m_items, the
 * list the import works on. m_roles holds the column of each role, and the header of the raw table
 * mirrors it: the caption as text, and the role's menu action under Qt::UserRole. m_roles outlives
 * a reload, so loadFile restores the header from it.
 */
#include "measures/DevicesImportForm.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "measures/ImportEncodingChoice.h"
#include "measures/ImportFormPieces.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "ui_DevicesImportForm.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>

DevicesImportForm::DevicesImportForm(QWidget* parent)
    : QDialog(parent), ui(new Ui::DevicesImportFormClass)
{
    m_templates << QStringLiteral("По умолчанию(*.csv)");
    ui->setupUi(this);

    const sql::Result r = sql::exec(projectContext().connection(), QStringLiteral("select project_id, name from projects"));
    // The project name is shown only when the table holds exactly one project.
    if (r.tuplesOk() && r.rows() == 1)
        ui->Project->setText(r.text(0, 1));

    m_raw = new QStandardItemModel(this);
    ui->RawInput->setModel(m_raw);
    ui->defaultName->setText(m_defaultName);
    ui->defaultDesc->setText(m_defaultDescription);

    // The header sends its menu request as a signal only under this policy; showColumnMenu answers
    // it.
    ui->RawInput->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->RawInput->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            &DevicesImportForm::showColumnMenu);
    m_nameAction = new QAction(QStringLiteral("Имя"), this);
    m_serialAction = new QAction(QStringLiteral("Серийный номер"), this);
    m_descriptionAction = new QAction(QStringLiteral("Описание"), this);
    m_removeAction = new QAction(QStringLiteral("Убрать"), this);
    m_menu = new QMenu(this);
    m_menu->addAction(m_nameAction);
    m_menu->addAction(m_serialAction);
    m_menu->addAction(m_descriptionAction);
    m_menu->addSeparator();
    m_menu->addAction(m_removeAction);
    connect(m_nameAction, &QAction::triggered, this, &DevicesImportForm::assignNameColumn);
    connect(m_serialAction, &QAction::triggered, this, &DevicesImportForm::assignSerialColumn);
    connect(m_descriptionAction, &QAction::triggered, this, &DevicesImportForm::assignDescriptionColumn);
    connect(m_removeAction, &QAction::triggered, this, &DevicesImportForm::removeColumnRole);

    connect(ui->OpenFileBtn, &QPushButton::clicked, this, &DevicesImportForm::openFile);
    // clicked is sent for the user's clicks, not for setChecked, so code that checks a button must
    // bring m_separator up to date itself, as openFile does.
    for (QRadioButton* button : {ui->SeparatorSemi, ui->SeparatorComma, ui->SeparatorTab, ui->SeparatorSpace,
                                 ui->SeparatorCustom})
        connect(button, &QRadioButton::clicked, this, &DevicesImportForm::separatorChanged);
    m_separator = showDefaultSeparator({ui->SeparatorSemi, ui->SeparatorComma, ui->SeparatorTab, ui->SeparatorSpace,
                                        ui->SeparatorCustom, ui->CustomSepValue});
    m_encoding = new ImportEncodingChoice(ui->EncodingCP1251, ui->EncodingUTF8, this);
    for (QRadioButton* button : {ui->EncodingCP1251, ui->EncodingUTF8})
        connect(button, &QRadioButton::clicked, this, &DevicesImportForm::encodingChanged);
    connect(ui->ImportBtn, &QPushButton::clicked, this, &DevicesImportForm::importDevices);
    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

DevicesImportForm::~DevicesImportForm()
{
    delete ui;
}

void DevicesImportForm::openFile()
{
    QString selected = m_templates.value(0);
    const QString fileName = hostGetOpenFileName(this, QString(), QString(), m_templates.join(QStringLiteral(";;")), &selected);
    if (fileName.isEmpty())
        return;
    m_fileName = fileName;
    ui->FileName->setText(fileName);
    m_templateIndex = m_templates.indexOf(selected);
    // Comes before loadFile, because readLines takes the encoding from the radio buttons.
    m_encoding->filePicked(fileName);
    // The default template resets the separator to a semicolon, whatever was chosen for the file
    // before.
    if (m_templateIndex == 0) {
        ui->ImportByRows->setChecked(true);
        ui->ImportTemplate->setCurrentIndex(0);
        ui->SeparatorSemi->setChecked(true);
        m_separator = QStringLiteral(";");
    }
    loadFile(m_fileName);
}

// The separator in use is passed in along with the buttons. Before a file has been picked there is
// nothing to split again, so only m_separator changes.
void DevicesImportForm::separatorChanged()
{
    m_separator = chosenSeparatorKeepingField({ui->SeparatorSemi, ui->SeparatorComma, ui->SeparatorTab,
                                               ui->SeparatorSpace, ui->SeparatorCustom, ui->CustomSepValue},
                                              m_separator, [](const QString& text) { return text.trimmed(); });
    if (!m_fileName.isEmpty())
        loadFile(m_fileName);
}

void DevicesImportForm::encodingChanged()
{
    if (!m_fileName.isEmpty())
        loadFile(m_fileName);
}

QStringList DevicesImportForm::readLines(const QString& fileName) const
{
    return readDeviceFileLines(fileName, ui->EncodingCP1251->isChecked());
}

// Shows the cells as they stand in the file, with quotes and spaces; the cleaning is left to
// buildDeviceImportItems. The table is as wide as the longest line: lines of 3 and 5 fields give 5
// columns.
void DevicesImportForm::loadFile(const QString& fileName)
{
    m_raw->clear();
    const QStringList lines = readLines(fileName);
    QVector<QStringList> rows;
    int columns = 0;
    for (const QString& line : lines) {
        rows << line.split(m_separator);
        columns = qMax(columns, rows.last().size());
    }
    // Must come before the headers are set, as the model refuses header data for a column it does
    // not have, and clear has removed them all.
    m_raw->setColumnCount(columns);
    for (QAction* action : {m_nameAction, m_serialAction, m_descriptionAction})
        action->setEnabled(true);
    const std::pair<int*, std::pair<QAction*, QString>> roles[] = {
        {&m_roles.name, {m_nameAction, QStringLiteral("Имя")}},
        {&m_roles.serial, {m_serialAction, QStringLiteral("Серийный номер")}},
        {&m_roles.description, {m_descriptionAction, QStringLiteral("Описание")}}};
    // A column starts with its number counted from 1 and no action; one that holds a role then
    // gets the role's caption and action, and that action is disabled.
    for (int column = 0; column < columns; ++column) {
        m_raw->setHeaderData(column, Qt::Horizontal, QString::number(column + 1));
        m_raw->setHeaderData(column, Qt::Horizontal, QVariant(), Qt::UserRole);
        for (const auto& role : roles) {
            if (*role.first != column)
                continue;
            m_raw->setHeaderData(column, Qt::Horizontal, role.second.second);
            m_raw->setHeaderData(column, Qt::Horizontal, QVariant::fromValue<QObject*>(role.second.first), Qt::UserRole);
            role.second.first->setEnabled(false);
        }
    }
    appendTextRows(m_raw, rows);
    buildPreview(fileName);
}

// Reads the file anew and replaces both the preview table and m_items. The default name and
// description are taken from their fields here, so the items carry the texts the fields held at
// the last rebuild.
void DevicesImportForm::buildPreview(const QString& fileName)
{
    ui->ImportPrewiew->clear();
    ui->ImportPrewiew->setRowCount(0);
    ui->ImportPrewiew->setColumnCount(4);
    ui->ImportPrewiew->setHorizontalHeaderLabels(
        {QStringLiteral("Имя"), QStringLiteral("Серийный номер"), QStringLiteral("Описание"), QStringLiteral("Статус")});
    m_defaultName = ui->defaultName->text();
    m_defaultDescription = ui->defaultDesc->text();
    // Emptied before the check, so that without a serial column an import has no items left from
    // an earlier preview.
    m_items.clear();
    if (m_roles.serial < 0)
        return;
    QVector<DevicePreviewRow> preview;
    m_items = buildDeviceImportItems(readLines(fileName), m_separator, m_roles, m_defaultName, m_defaultDescription,
                                     &preview);
    // The preview can have more rows than m_items: a line that is too short gets a row but no
    // item. A row number is therefore no index into m_items.
    ui->ImportPrewiew->setRowCount(preview.size());
    for (int row = 0; row < preview.size(); ++row) {
        for (int column = 0; column < 4; ++column) {
            const QString text = preview[row].cells.value(column);
            if (!text.isEmpty() || column == 3)
                ui->ImportPrewiew->setItem(row, column, new QTableWidgetItem(text));
        }
    }
}

// The column of the current cell in the raw table, or -1 when there is none, as before a file is
// loaded.
int DevicesImportForm::currentColumn() const
{
    const QModelIndex current = ui->RawInput->currentIndex();
    return current.isValid() ? current.column() : -1;
}

// Null for a column without a role: its UserRole data is empty, and qobject_cast passes the null
// on.
QAction* DevicesImportForm::actionOfColumn(int column) const
{
    return qobject_cast<QAction*>(m_raw->headerData(column, Qt::Horizontal, Qt::UserRole).value<QObject*>());
}

// A role held by a column is not offered again until "Убрать" or another role on that column frees
// it. The position arrives in header coordinates.
void DevicesImportForm::showColumnMenu(const QPoint& position)
{
    m_nameAction->setEnabled(m_roles.name < 0);
    m_serialAction->setEnabled(m_roles.serial < 0);
    m_descriptionAction->setEnabled(m_roles.description < 0);
    m_menu->exec(ui->RawInput->horizontalHeader()->mapToGlobal(position));
}

void DevicesImportForm::clearColumnRole(int column)
{
    // The action has to be fetched before the header data below is wiped, since it is found
    // through that data.
    if (QAction* action = actionOfColumn(column))
        action->setEnabled(true);
    m_raw->setHeaderData(column, Qt::Horizontal, QString::number(column + 1));
    m_raw->setHeaderData(column, Qt::Horizontal, QVariant(), Qt::UserRole);
    for (int* role : {&m_roles.name, &m_roles.serial, &m_roles.description}) {
        if (*role == column)
            *role = -1;
    }
}

// roleColumn points to a member of m_roles. The menu offers only free roles, so the header of a
// column that held this role earlier is not reset here.
void DevicesImportForm::assignRole(int* roleColumn, QAction* action, const QString& caption)
{
    const int column = currentColumn();
    if (column < 0)
        return;
    // Frees the column of its old role first. If column 0 is the name and becomes the serial, name
    // goes to -1 and then serial to 0; clearing after the assignment would wipe the new role as
    // well.
    clearColumnRole(column);
    m_raw->setHeaderData(column, Qt::Horizontal, caption);
    m_raw->setHeaderData(column, Qt::Horizontal, QVariant::fromValue<QObject*>(action), Qt::UserRole);
    *roleColumn = column;
    action->setEnabled(false);
    buildPreview(m_fileName);
}

void DevicesImportForm::assignNameColumn()
{
    assignRole(&m_roles.name, m_nameAction, QStringLiteral("Имя"));
}

void DevicesImportForm::assignSerialColumn()
{
    assignRole(&m_roles.serial, m_serialAction, QStringLiteral("Серийный номер"));
}

void DevicesImportForm::assignDescriptionColumn()
{
    assignRole(&m_roles.description, m_descriptionAction, QStringLiteral("Описание"));
}

void DevicesImportForm::removeColumnRole()
{
    const int column = currentColumn();
    if (column < 0)
        return;
    clearColumnRole(column);
    buildPreview(m_fileName);
}

// The leading :: picks the free function, which this method's name would otherwise hide. The
// lambda is called once per question and runs its box modally, so the import waits for the answer.
void DevicesImportForm::importDevices()
{
    ::importDevices(m_items, [this](const QString& serial) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Внимание"),
                        QStringLiteral("Устройство с SN %1 уже есть в базе .                \n Обновить данные замену?")
                            .arg(serial),
                        QMessageBox::NoButton, this);
        // Both yes buttons share one role, as do both no buttons, so the answer is told by
        // comparing button pointers. The box owns the buttons and outlives the comparison.
        QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
        QPushButton* yesAll = box.addButton(QStringLiteral("Да (все)"), QMessageBox::YesRole);
        box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
        QPushButton* noAll = box.addButton(QStringLiteral("Нет (все)"), QMessageBox::NoRole);
        box.setFixedSize(box.sizeHint());
        box.exec();
        const QAbstractButton* clicked = box.clickedButton();
        if (clicked == yes)
            return KnownSerialAnswer::Yes;
        if (clicked == yesAll)
            return KnownSerialAnswer::YesAll;
        // A box closed without an answer skips this device only.
        return clicked == noAll ? KnownSerialAnswer::NoAll : KnownSerialAnswer::No;
    });
    // The dialog is accepted even when some devices were refused, which makes DevicesListForm
    // refresh its list.
    accept();
}
