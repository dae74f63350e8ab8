/*
 * Imports monitoring elements from a text file: the file's lines go into a raw table, the user or
 * the header line gives its columns roles, a preview is built from them, and the import writes
 * what the preview collected. loadRawTable reads and splits the file and ends in refreshPreview,
 * which fills m_rows, and in attribute mode m_records too; runImport passes these on and never
 * parses the file itself. Changes of separator, encoding or element type therefore go back to
 * loadRawTable, while a change of role, position or mode only rebuilds the preview. The column
 * roles start from the project context and are copied back to it when the dialog goes.
 */
#include "exchange/ImportElementsDialog.h"

#include "ui_ImportElementsDialog.h"

#include "core/HostOutput.h"
#include "core/ImportCommand.h"
#include "core/ProjectContext.h"
#include "core/RefusedRead.h"
#include "core/RowsRead.h"
#include "core/Sql.h"
#include "exchange/AttributeUpdate.h"
#include "exchange/ElementImportHeader.h"
#include "exchange/ElementImportPreview.h"
#include "exchange/ElementImportRun.h"
#include "exchange/ImportTableModels.h"
#include "exchange/PositionNames.h"
#include "measures/ImportEncodingChoice.h"
#include "measures/ImportFormPieces.h"
#include "nrxhostgate/hostfiledialogs.h"
#include "core/WholeTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>

namespace {

// fillTypes reads these tables in this order, and the constructor derives each element table from
// the name, so an entry must end in "_types" and have a matching "_elements" table: "ts_types"
// gives "ts_elements".
const char* const kTypeTables[] = {"dm_types", "ts_types", "tss_types", "rp_types", "ggs_types", "tsg_types", "igs_types"};

// The roles in the order a loaded table tests them.
const ImportRole kHeaderOrder[] = {RoleName, RoleX, RoleY, RoleElevation, RoleGround, RoleBurial, RolePosition, RoleRotation, RoleHeight};

// Inverts the context's check, so true means the database must not be queried; the constructor
// then skips all its list reads.
bool noConnection()
{
    return !projectContext().checkConnectionOr(QStringLiteral("\n Не установлено соединение с базой данных"));
}

// Asks one question of a running import and waits for the answer. The clicked button is compared
// by pointer because the roles cannot tell the answers apart: both "Да" buttons have YesRole and
// both "Нет" buttons NoRole. NoAnswer is what remains when the box ended without one of the four.
ElementImportRun::Answer askQuestion(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Внимание"), text, QMessageBox::NoButton, parent);
    QAbstractButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QAbstractButton* yesAll = box.addButton(QStringLiteral("Да (все)"), QMessageBox::YesRole);
    QAbstractButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    QAbstractButton* noAll = box.addButton(QStringLiteral("Нет (все)"), QMessageBox::NoRole);
    box.setFixedSize(box.sizeHint());
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == yes)
        return ElementImportRun::Yes;
    if (clicked == yesAll)
        return ElementImportRun::YesToAll;
    if (clicked == no)
        return ElementImportRun::No;
    if (clicked == noAll)
        return ElementImportRun::NoToAll;
    return ElementImportRun::NoAnswer;
}

} // namespace

ImportElementsDialog::ImportElementsDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ImportElementsDialogClass>())
{
    ProjectContext& ctx = projectContext();
    m_templateFilters = QStringList{QStringLiteral("По умолчанию(*.csv)")};
    // Copied before any file is loaded, so a file without a header line starts with the roles used
    // last. saveColumnMapping copies the other way, so both arrays must have the same length:
    // std::copy checks no bounds.
    std::copy(ctx.ImportColumns.begin(), ctx.ImportColumns.end(), m_columns.begin());
    for (const char* table : kTypeTables) {
        const QString name = QString::fromLatin1(table);
        m_elementTableOfTypes.insert(name, QString(name).replace(QLatin1String("_types"), QLatin1String("_elements")));
    }

    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Импорт элементов мониторинга"));
    ui->CatalogCombo->hide();
    ui->ConstructTypeLabel->hide();
    ui->ImportTemplate->addItems(m_templateFilters);
    ui->ImportTemplate->setCurrentIndex(m_templateIndex);
    keepComboItemsWhole(ui->ImportTemplate);
    m_separator = showDefaultSeparator({ui->SeparatorSemi, ui->SeparatorComma, ui->SeparatorTab, ui->SeparatorSpace,
                                        ui->SeparatorCustom, ui->CustomSepValue});

    // Lists the server refused would pass for a project without types,
    // positions or catalogue: the dialog says so and closes, nothing imported.
    ui->ElTypeCombo->addItem(QStringLiteral("Тип элемента"), QStringLiteral("none"));
    using Fill = RowsRead<ReadDone> (ImportElementsDialog::*)();
    // The fills run in this order and stop at the first refused read. fillTypes appends to
    // ElTypeCombo, so the "none" entry has to be there already to stay at index 0.
    const std::initializer_list<Fill> fills = {&ImportElementsDialog::fillTypes, &ImportElementsDialog::fillPositions,
                                               &ImportElementsDialog::loadCatalog, &ImportElementsDialog::showProjectName};
    for (const Fill fill : noConnection() ? std::initializer_list<Fill>() : fills) {
        const RowsRead<ReadDone> read = (this->*fill)();
        if (!read) {
            closeRefusedDialog(this, QStringLiteral("Списки типов элементов, позиций и каталога не прочитаны из базы "
                                                    "данных: %1. Импорт элементов не выполнен: окно закрыто, база "
                                                    "данных не изменилась.")
                                         .arg(read.why()));
            // Only the loop ends here. The rest of the constructor still runs, so the models,
            // actions and connections exist even for a dialog that is being closed.
            break;
        }
    }

    m_rawModel = new ImportLinesModel(this);
    ui->RawInput->setModel(m_rawModel);
    ui->RawInput->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    m_previewModel = new ImportPreviewModel(this);
    ui->ImportPrewiew->setModel(m_previewModel);
    // Which column is which, said before anything is written.
    m_columnsHint = new QLabel(this);
    m_columnsHint->setObjectName(QStringLiteral("ColumnsHint"));
    m_columnsHint->setWordWrap(true);
    ui->gridLayout->addWidget(m_columnsHint, 6, 1, 1, 5);

    // Indexed by role number, so the captions must stand in the order of the ImportRole values,
    // not in the order of kHeaderOrder, which tests the position and the rotation before the
    // height.
    const QString captions[RoleCount] = {QStringLiteral("Имя"), QStringLiteral("Координата X"), QStringLiteral("Координата Y"),
                                         QStringLiteral("Абсолютная отметка"), QStringLiteral("Отметка земли"),
                                         QStringLiteral("Заглубление"), QStringLiteral("Высота"), QStringLiteral("Позиция"),
                                         QStringLiteral("Поворот маркера")};
    for (int role = 0; role < RoleCount; ++role)
        m_roleActions[role] = new QAction(captions[role], this);
    m_removeAction = new QAction(QStringLiteral("Убрать"), this);
    connect(m_roleActions[RoleName], &QAction::triggered, this, &ImportElementsDialog::action_name_triggered);
    connect(m_roleActions[RoleX], &QAction::triggered, this, &ImportElementsDialog::action_xCoord_triggered);
    connect(m_roleActions[RoleY], &QAction::triggered, this, &ImportElementsDialog::action_yCoord_triggered);
    connect(m_roleActions[RoleElevation], &QAction::triggered, this, &ImportElementsDialog::action_zCoord_triggered);
    connect(m_roleActions[RoleGround], &QAction::triggered, this, &ImportElementsDialog::action_hCoord_triggered);
    connect(m_roleActions[RoleBurial], &QAction::triggered, this, &ImportElementsDialog::action_eCoord_triggered);
    connect(m_roleActions[RoleHeight], &QAction::triggered, this, &ImportElementsDialog::action_heigth_triggered);
    connect(m_removeAction, &QAction::triggered, this, &ImportElementsDialog::action_remove_triggered);
    connect(m_roleActions[RolePosition], &QAction::triggered, this, &ImportElementsDialog::action_position_triggered);
    connect(m_roleActions[RoleRotation], &QAction::triggered, this, &ImportElementsDialog::action_rotation_triggered);

    // clicked comes from the user's action only, not from setChecked. openFile can therefore
    // select the semicolon button without causing a second load, but has to set m_separator
    // itself.
    for (QRadioButton* b : {ui->SeparatorSemi, ui->SeparatorComma, ui->SeparatorTab, ui->SeparatorSpace, ui->SeparatorCustom})
        connect(b, &QRadioButton::clicked, this, &ImportElementsDialog::DelimiterChanged);
    m_encoding = new ImportEncodingChoice(ui->EncodingCP1251, ui->EncodingUTF8, this);
    connect(ui->EncodingCP1251, &QRadioButton::clicked, this, &ImportElementsDialog::EncodingChanged);
    connect(ui->EncodingUTF8, &QRadioButton::clicked, this, &ImportElementsDialog::EncodingChanged);
    connect(ui->CustomSepValue, &QLineEdit::editingFinished, this, &ImportElementsDialog::CustomSepValue_changed);
    connect(ui->CustomSepValue, &QLineEdit::textChanged, this, &ImportElementsDialog::CustomSepValue_text_changed);
    connect(ui->ImportBtn, &QPushButton::clicked, this, &ImportElementsDialog::runImport);
    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->OpenFileBtn, &QPushButton::clicked, this, &ImportElementsDialog::openFile);
    // Connected after the lists are filled and the models made: the slot calls loadRawTable, which
    // uses m_rawModel, so a signal during fillTypes would have met a model that did not exist yet.
    connect(ui->ElTypeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ImportElementsDialog::ElType_currentIndexChanged);
    connect(ui->PositionsCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ImportElementsDialog::Position_changed);
    connect(ui->RawInput->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            &ImportElementsDialog::showColumnMenu);
    // The rows and records of a run always come from the preview of its own mode.
    connect(ui->AttribUpdate, &QCheckBox::toggled, this, [this] { refreshPreview(); });
}

// Saves the roles however the dialog was left, so a mapping made by hand is kept after a plain
// close too.
ImportElementsDialog::~ImportElementsDialog()
{
    saveColumnMapping();
}

void ImportElementsDialog::saveColumnMapping()
{
    std::copy(m_columns.begin(), m_columns.end(), projectContext().ImportColumns.begin());
}

// Finds the types table that listed the id when fillTypes ran. The result is empty for an id no
// table holds, such as "none"; should two tables hold the same id, the one earlier in kTypeTables
// wins.
QString ImportElementsDialog::typesTableOf(const QString& typeId) const
{
    for (const auto& table : m_typeTables) {
        if (table.second.contains(typeId))
            return table.first;
    }
    return QString();
}

// Takes the name from the combo instead of asking the database; an id that is not listed gives an
// empty text. The attribute preview calls this through its settings.
QString ImportElementsDialog::typeText(const QString& typeId) const
{
    const int index = ui->ElTypeCombo->findData(typeId);
    return index >= 0 ? ui->ElTypeCombo->itemText(index) : QString();
}

// Fills the combo and m_typeTables together, one query per table, since typesTableOf later needs
// to know which table an id came from. A refused query returns at once and leaves the types of the
// earlier tables in the list, which is why the caller must not go on with it.
RowsRead<ReadDone> ImportElementsDialog::fillTypes()
{
    PGconn* conn = projectContext().connection();
    for (const char* table : kTypeTables) {
        QStringList ids;
        const sql::Result r = sql::exec(conn, QStringLiteral("SELECT type_id,name FROM %1").arg(QLatin1String(table)));
        if (!r.tuplesOk())
            return RowsRead<ReadDone>::refusedBy(conn, r);
        for (int i = 0; i < r.rows(); ++i) {
            ui->ElTypeCombo->addItem(r.text(i, 1), r.text(i, 0));
            ids << r.text(i, 0);
        }
        m_typeTables.append({QString::fromLatin1(table), ids});
    }
    ui->ElTypeCombo->setCurrentIndex(0);
    return ReadDone();
}

RowsRead<ReadDone> ImportElementsDialog::fillPositions()
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::exec(conn, QStringLiteral("select position_id, position, subobject_id from positions join "
                                                         "subobjects using(subobject_id) order by "
                                                         "subobjects.appearence,positions.appearence"));
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(conn, r);
    // A project without positions is a successful read, not a refusal; the combo and
    // m_positionNames stay as they are.
    if (r.rows() == 0)
        return ReadDone();
    // Clearing and refilling would change the current index several times; with the signals
    // blocked no preview is built from a half-filled list.
    QSignalBlocker block(ui->PositionsCombo);
    ui->PositionsCombo->clear();
    m_positionNames.clear();
    QString previousSubobject;
    for (int i = 0; i < r.rows(); ++i) {
        const QString subobject = r.text(i, 2);
        // The query sorts by subobject, so a changed id means a new group. The first row always
        // starts one: positions of subobjects 5, 5, 8 give a separator, two entries, a separator
        // and one entry.
        if (i == 0 || subobject != previousSubobject)
            ui->PositionsCombo->insertSeparator(ui->PositionsCombo->count());
        previousSubobject = subobject;
        ui->PositionsCombo->addItem(r.text(i, 1), r.toInt(i, 0));
        m_positionNames.insert(r.toInt(i, 0), r.text(i, 1));
    }
    // -1 means that no position is current. An id that is not in the list is passed over too, so
    // the selection is not cleared by an index of -1.
    const int current = projectContext().currentPositionId();
    if (current != -1) {
        const int index = ui->PositionsCombo->findData(current);
        if (index >= 0)
            ui->PositionsCombo->setCurrentIndex(index);
    }
    return ReadDone();
}

// Keeps the catalogue in memory as "name - note" by id, so that fillCatalog can refill its combo
// at each change of type without another query.
RowsRead<ReadDone> ImportElementsDialog::loadCatalog()
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::exec(conn, QStringLiteral("select catalog_id,name,note from tsg_catalog"));
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(conn, r);
    for (int i = 0; i < r.rows(); ++i)
        m_catalogEntries.insert(r.toInt(i, 0), QStringLiteral("%1 - %2").arg(r.text(i, 1), r.text(i, 2)));
    return ReadDone();
}

RowsRead<ReadDone> ImportElementsDialog::showProjectName()
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::exec(conn, QStringLiteral("select project_id, name from projects"));
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(conn, r);
    // The name is shown only when the table holds exactly one project; with none or several the
    // field keeps its text, and the read still counts as done.
    if (r.rows() == 1)
        ui->Project->setText(r.text(0, 1));
    return ReadDone();
}

// Rebuilds the combo and selects the given entry. An id that is not in the catalogue makes
// findData return -1, which leaves nothing selected, and currentData().toInt() then reads as 0.
// With an empty catalogue the combo is not touched.
void ImportElementsDialog::fillCatalog(int catalogId)
{
    if (m_catalogEntries.isEmpty())
        return;
    ui->CatalogCombo->clear();
    for (auto it = m_catalogEntries.constBegin(); it != m_catalogEntries.constEnd(); ++it)
        ui->CatalogCombo->addItem(it.value(), it.key());
    ui->CatalogCombo->setCurrentIndex(ui->CatalogCombo->findData(catalogId));
}

void ImportElementsDialog::openFile()
{
    QString filter;
    const QString chosen = hostGetOpenFileName(this, QString(), QString(), m_templateFilters.join(QLatin1String(";;")), &filter);
    if (chosen.isEmpty())
        return;
    m_fileName = chosen;
    ui->FileName->setText(chosen);
    // indexOf gives -1 for a filter that is not in the list, for example when the file dialog
    // returned none; such a file is treated as the default template, index 0.
    m_templateIndex = std::max(0, m_templateFilters.indexOf(filter));
    // Must come before loadRawTable: readLines takes the encoding from the state of the CP1251
    // button at the moment of loading.
    m_encoding->filePicked(chosen);
    if (m_templateIndex == 0) {
        ui->ImportByRows->setChecked(true);
        ui->SeparatorSemi->setChecked(true);
        ui->ImportTemplate->setCurrentIndex(0);
        m_separator = QStringLiteral(";");
    }
    loadRawTable(m_fileName);
}

void ImportElementsDialog::reloadFile()
{
    if (!m_fileName.isEmpty())
        loadRawTable(m_fileName);
}

// Passes the present separator along with the buttons, then reads the file again, because the
// cells of the raw table, and with them the header line, depend on the split.
void ImportElementsDialog::DelimiterChanged()
{
    m_separator = chosenSeparatorKeepingField({ui->SeparatorSemi, ui->SeparatorComma, ui->SeparatorTab,
                                               ui->SeparatorSpace, ui->SeparatorCustom, ui->CustomSepValue},
                                              m_separator, &customSeparator);
    reloadFile();
}

void ImportElementsDialog::CustomSepValue_changed()
{
    m_separator = customSeparator(ui->CustomSepValue->text());
    reloadFile();
}

// Runs at each change of the text, so the table follows the typing; every step reads the file
// again from disk.
void ImportElementsDialog::CustomSepValue_text_changed(const QString& text)
{
    m_separator = customSeparator(text);
    reloadFile();
}

void ImportElementsDialog::EncodingChanged()
{
    reloadFile();
}

QVector<ImportLine> ImportElementsDialog::readLines(const QString& path) const
{
    return readImportLines(path, ui->EncodingCP1251->isChecked());
}

// Gives the lines an import may use, without the header line. The header is removed from a local
// copy, so the raw table goes on showing it. The result depends on m_headerLine, which
// loadRawTable must have set for the same lines.
QVector<ImportLine> ImportElementsDialog::dataLines() const
{
    // The raw table holds the file as last read: a preview does not read and decode it again.
    QVector<ImportLine> lines = m_rawModel->lines();
    if (m_headerLine && !lines.isEmpty())
        lines.removeFirst();
    return lines;
}

void ImportElementsDialog::loadRawTable(const QString& path)
{
    m_rawModel->setLines(readLines(path), m_separator);
    const int columns = m_rawModel->columnCount();
    // A header line naming the columns assigns them, once for each header read:
    // a role the user gives a column afterwards stays while the file is reloaded.
    const QStringList first = m_rawModel->cellsOf(0);
    ImportColumns named{};
    m_headerLine = m_rawModel->rowCount() > 0 && readImportHeader(first, &named);
    // Compares the header's cells with the ones applied last. Reloading the same file with another
    // encoding button gives equal cells if the header is plain ASCII, so a role moved by hand
    // survives; a different header replaces the whole mapping.
    if (m_headerLine && first != m_appliedHeader) {
        m_columns = named;
        m_appliedHeader = first;
        // The old mapping is gone, so every role is free again; the loop below disables those that
        // fall on a column of this file.
        for (QAction* action : m_roleActions)
            action->setEnabled(true);
    }
    for (int c = 0; c < columns; ++c) {
        m_rawModel->setHeaderData(c, Qt::Horizontal, QString::number(c + 1));
        // The first role that matches takes the header: if the name and X both pointed to column
        // 0, it would show the name. A role whose column lies beyond this file matches nothing, so
        // its action is not disabled here.
        for (const ImportRole role : kHeaderOrder) {
            if (m_columns[role] == c) {
                m_rawModel->setHeaderData(c, Qt::Horizontal, importRoleCaption(role));
                // The role number is kept beside the caption so that releaseColumn can tell which
                // action to enable again.
                m_rawModel->setHeaderData(c, Qt::Horizontal, int(role), Qt::UserRole);
                m_roleActions[role]->setEnabled(false);
                break;
            }
        }
    }
    // Set before refreshPreview, because the hint built there describes the roles against this
    // number of columns.
    m_columnCount = columns;
    refreshPreview();
}

void ImportElementsDialog::showColumnsHint()
{
    if (m_fileName.isEmpty()) {
        m_columnsHint->clear();
        return;
    }
    const QString columns = importColumnsSummary(m_columns, m_columnCount);
    m_columnsHint->setText(
        m_headerLine ? QStringLiteral("Столбцы назначены по строке заголовка (она не импортируется): %1").arg(columns)
                     : QStringLiteral("Строки заголовка в файле нет; столбцы: %1 (назначить столбец — правой кнопкой "
                                      "мыши по его заголовку в таблице выше)")
                           .arg(columns));
}

// Rebuilds the preview for the present mode. In the import mode each line is parsed with the
// settings of the dialog; a listed line goes into m_rows and is shown from there, any other is
// shown as text only and is not imported.
void ImportElementsDialog::refreshPreview()
{
    if (ui->AttribUpdate->isChecked()) {
        refreshAttributePreview();
        return;
    }
    showColumnsHint();
    const QStringList headers = importPreviewHeaders(m_tsgMode);
    m_previewModel->setHeaders(headers);
    if (m_columns[RoleName] < 0 || m_columns[RoleX] < 0 || m_columns[RoleY] < 0)
        return;
    m_rows.clear();
    m_records.clear();
    const QVector<ImportLine> lines = dataLines();
    ImportPreviewSettings settings;
    settings.columns = m_columns;
    settings.separator = m_separator;
    settings.tsgMode = m_tsgMode;
    settings.defaultElevation = m_defaultElevation;
    settings.defaultHeight = m_defaultHeight;
    settings.defaultGround = m_defaultGround;
    settings.catalogId = ui->CatalogCombo->currentData().toInt();
    settings.listPositionId = ui->PositionsCombo->currentData().toInt();
    settings.listPositionName = ui->PositionsCombo->currentText();
    PositionNames positions(projectContext().connection());
    // The table shows a line that gives a row from the row itself: the rows are held once.
    ImportPreviewRows shown;
    shown.reserve(lines.size(), 0);
    m_rows.reserve(lines.size());
    for (const ImportLine& text : lines) {
        const ImportPreviewLine line = parseImportLine(text, settings, positions);
        if (line.listed) {
            // The index is taken before the append, so it is that of the row about to be added.
            // Lines that are listed, not listed, listed give made row 0, a text row and made row
            // 1; swapping the two calls would shift every index by one.
            shown.addMadeRow(m_rows.size());
            m_rows.append(line.row);
        } else {
            shown.addRow(importPreviewTexts(line, m_tsgMode));
        }
    }
    // The function that makes the texts gets its own copy of the mode, so it does not depend on
    // the dialog's member after this method has returned.
    const bool tsgMode = m_tsgMode;
    shown.setMadeRows(m_rows, [tsgMode](const ImportRow& row) { return importRowTexts(row, tsgMode); });
    m_previewModel->setRows(std::move(shown));
}

// Builds the preview for updating existing elements, which needs only the name column. Rows and
// records are emptied before the database is asked, so after a refused lookup runImport passes on
// empty lists.
void ImportElementsDialog::refreshAttributePreview()
{
    showColumnsHint();
    const QStringList headers = attributePreviewHeaders(m_tsgMode);
    m_previewModel->setRows({});
    m_previewModel->setHeaders(headers);
    if (m_columns[RoleName] < 0)
        return;
    m_rows.clear();
    m_records.clear();
    const QVector<ImportLine> lines = dataLines();
    AttributePreviewSettings settings;
    settings.columns = m_columns;
    settings.separator = m_separator;
    settings.tsgMode = m_tsgMode;
    settings.catalogId = m_tsgMode ? ui->CatalogCombo->currentData().toInt() : -1;
    settings.typeText = [this](const QString& typeId) { return typeText(typeId); };
    settings.positionNames = m_positionNames;
    PositionNames positions(projectContext().connection());
    const RowsRead<QVector<AttributePreviewLine>> read =
        attributePreview(projectContext().connection(), lines, settings, positions);
    // Names that could not be looked up are not "not found": nothing is shown or imported.
    if (!read) {
        hostPrint(QStringLiteral("\n Элементы файла не сравнены с элементами базы данных: %1. Импорт ничего не "
                                 "запишет; откройте файл снова позже.\n")
                      .arg(read.why()));
        return;
    }
    const QVector<AttributePreviewLine>& preview = *read;
    AttributePreviewCells cellsOf(settings);
    ImportPreviewRows shown;
    shown.reserve(preview.size(), preview.size() * headers.size());
    for (const AttributePreviewLine& line : preview) {
        QStringList texts;
        QHash<int, QColor> colors;
        const QVector<AttributeCell> cells = cellsOf.of(line);
        for (int c = 0; c < cells.size(); ++c) {
            texts << cells[c].text;
            if (cells[c].color.isValid())
                colors.insert(c, cells[c].color);
        }
        shown.addRow(texts, colors);
        // Every line is shown, but only a listed one is imported. Its row and record are appended
        // together, since runAttributeUpdate gets the two lists side by side and the same index
        // must mean the same element.
        if (line.listed) {
            m_rows.append(line.row);
            m_records.append(line.record);
        }
    }
    m_previewModel->setRows(std::move(shown));
}

// Offers the roles for a column, the burial only in tsg mode. The actions belong to the dialog and
// not to this menu, so they outlive it and keep their enabled state for the next one.
void ImportElementsDialog::showColumnMenu(const QPoint& at)
{
    QMenu menu(this);
    for (const ImportRole role : {RoleName, RoleX, RoleY, RoleElevation, RoleGround}) 
        menu.addAction(m_roleActions[role]);
    if (m_tsgMode)
        menu.addAction(m_roleActions[RoleBurial]);
    for (const ImportRole role : {RoleHeight, RolePosition, RoleRotation})
        menu.addAction(m_roleActions[role]);
    menu.addSeparator();
    menu.addAction(m_removeAction);
    menu.exec(ui->RawInput->horizontalHeader()->mapToGlobal(at));
}

// Makes a column free: its role can be chosen again and its caption becomes its number counted
// from 1, so column 2 shows "3". The role has to be read from the header before it is cleared
// there, and its range is checked because it indexes m_roleActions.
void ImportElementsDialog::releaseColumn(int column)
{
    const QVariant held = m_rawModel->headerData(column, Qt::Horizontal, Qt::UserRole);
    if (held.isValid() && held.toInt() >= 0 && held.toInt() < RoleCount)
        m_roleActions[held.toInt()]->setEnabled(true);
    m_rawModel->setHeaderData(column, Qt::Horizontal, QVariant(), Qt::UserRole);
    m_rawModel->setHeaderData(column, Qt::Horizontal, QString::number(column + 1));
    clearRolesOfColumn(column);
}

// Clears every role on the column, not just the one in its header, because the header shows a
// single role even where several point to the same column. -1 stands for a role without a column.
void ImportElementsDialog::clearRolesOfColumn(int column)
{
    for (int& c : m_columns) {
        if (c == column)
            c = -1;
    }
}

// Gives the role to the column of the raw table's current cell; without a current cell nothing
// changes.
void ImportElementsDialog::assignRole(ImportRole role)
{
    const QModelIndex current = ui->RawInput->currentIndex();
    if (!current.isValid())
        return;
    const int column = current.column();
    // Must come before the role is stored, as it sets all roles of this column to -1. If column 2
    // held X and becomes Y, X goes to -1 and can be chosen again, then Y is set to 2.
    releaseColumn(column);
    m_rawModel->setHeaderData(column, Qt::Horizontal, importRoleCaption(role));
    m_rawModel->setHeaderData(column, Qt::Horizontal, int(role), Qt::UserRole);
    m_columns[role] = column;
    m_roleActions[role]->setEnabled(false);
    refreshPreview();
}

void ImportElementsDialog::action_name_triggered() { assignRole(RoleName); }
void ImportElementsDialog::action_xCoord_triggered() { assignRole(RoleX); }
void ImportElementsDialog::action_yCoord_triggered() { assignRole(RoleY); }
// The letters in the slot names differ from the roles: z is the elevation, h the ground mark and e
// the burial.
void ImportElementsDialog::action_zCoord_triggered() { assignRole(RoleElevation); }
void ImportElementsDialog::action_hCoord_triggered() { assignRole(RoleGround); }
void ImportElementsDialog::action_eCoord_triggered() { assignRole(RoleBurial); }
void ImportElementsDialog::action_heigth_triggered() { assignRole(RoleHeight); }
void ImportElementsDialog::action_position_triggered() { assignRole(RolePosition); }
void ImportElementsDialog::action_rotation_triggered() { assignRole(RoleRotation); }

void ImportElementsDialog::action_remove_triggered()
{
    const QModelIndex current = ui->RawInput->currentIndex();
    if (!current.isValid())
        return;
    releaseColumn(current.column());
    refreshPreview();
}

// Sets the mode from the table the type belongs to. The "none" entry belongs to no table, so with
// it the mode and the catalogue controls stay as the last chosen type left them.
void ImportElementsDialog::ElType_currentIndexChanged(int)
{
    const QString table = typesTableOf(ui->ElTypeCombo->currentData().toString());
    if (table == QLatin1String("tsg_types")) {
        fillCatalog(projectContext().currentTsgCatalogId());
        ui->CatalogCombo->show();
        ui->ConstructTypeLabel->show();
        m_tsgMode = true;
    } else if (!table.isEmpty()) {
        ui->CatalogCombo->hide();
        ui->ConstructTypeLabel->hide();
        m_tsgMode = false;
    }
    // Called without the check reloadFile makes, so the preview's headers, which depend on
    // m_tsgMode, follow the type even before a file is chosen.
    loadRawTable(m_fileName);
}

void ImportElementsDialog::Position_changed(int)
{
    refreshPreview();
}

void ImportElementsDialog::runImport()
{
    PGconn* conn = projectContext().connection();
    // The update takes its rows and records from the preview and needs neither the chosen type nor
    // a position, so it runs before those checks.
    if (ui->AttribUpdate->isChecked()) {
        runAttributeUpdate(conn, m_rows, m_records, m_tsgMode, ui->CatalogCombo->currentData().toInt());
        saveColumnMapping();
        accept();
        return;
    }
    const QString typeId = ui->ElTypeCombo->currentData().toString();
    if (typeId == QLatin1String("none")) {
        QMessageBox::warning(this, QStringLiteral("Внимание"), QStringLiteral("Не выбран тип элемента"), QMessageBox::Ok);
        return;
    }
    // An entry without data, or no entry at all, reads as 0, so 0 means that the list gives no
    // position. That is accepted only if a column of the file holds the positions.
    if (ui->PositionsCombo->currentData().toInt() == 0 && m_columns[RolePosition] < 0) {
        QMessageBox::warning(this, QStringLiteral("Внимание"), QStringLiteral("Нет информации о позиции элемента"), QMessageBox::Ok);
        return;
    }
    ElementImportRun::Settings settings;
    settings.typeId = typeId;
    // Goes from type id to types table to element table, for example "ts_types" to "ts_elements".
    // The "none" entry, which has no table, was turned away above.
    settings.elementTable = m_elementTableOfTypes.value(typesTableOf(typeId));
    settings.tsgMode = m_tsgMode;
    settings.runCatalogId = ui->CatalogCombo->currentData().toInt();
    settings.subobjectId = projectContext().SubobjectID;
    // The run asks its questions through this function; the match state it passes is not used,
    // only the text is shown.
    ElementImportRun run(conn, settings, [this](MatchState, const QString& text) { return askQuestion(this, text); });
    run.run(m_rows);
    saveColumnMapping();
    accept();
}

void cmdImportElements()
{
    runImportCommand([](QWidget* parent) { return new ImportElementsDialog(parent); });
}
