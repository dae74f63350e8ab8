/*
 * Drives the making of reports: the user picks a document kind, then one of its templates, and
 * sets the conditions the kind asks for. Picking a kind runs showConditions, which lists its
 * templates and builds the widgets for the bits of its condition mask. Generating goes the other
 * way: copyConditions carries the widgets' values into the kind object, which then writes one
 * document or a batch. The kind objects belong to m_templates and are reached through raw pointers
 * stored in the document list, so they must outlive its items.
 */
#include "reports/ReportGeneratorForm.h"

#include "core/WholeItemsWidth.h"
#include "core/ModuleIcons.h"
#include "core/HostOutput.h"
#include "core/ProjectChoices.h"
#include "core/ProjectContext.h"
#include "core/SaveFileName.h"
#include "core/WholeFile.h"
#include "core/WrittenDocument.h"
#include "docx/ExportTemplateClass.h"
#include "docx/TemplateEditorDialog.h"
#include "hostqt/iconlibrary.h"
#include "reports/ReportConditions.h"
#include "reports/ReportCyclesSelectionWidget.h"
#include "reports/ReportDefectOnliCheckWidget.h"
#include "reports/ReportFolderSelectionWidget.h"
#include "reports/ReportKinds.h"
#include "reports/ReportTreeFilterElementsWidget.h"
#include "reports/ReportTreeProjectPartWidget.h"
#include "projects/ReportPositionSelectorWidget.h"
#include "contours/ColorMapWidget.h"
#include "measures/ReportSingleCycleSelectionWidget.h"
#include "reports/ReportColorMapSelectionWidget.h"
#include "ui_ReportGeneratorForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QStandardItemModel>

#include <algorithm>

namespace {

// The rows of the conditions list, top to bottom.
const int ConditionOrder[] = {ConditionCycles,
                              ConditionProjectPart,
                              ConditionElementFilter,
                              ConditionPositionSelector,
                              ConditionSingleCycle,
                              ConditionTemperatureColormap,
                              ConditionDeformationColormap,
                              ConditionTemperatureDifferenceColormap,
                              ConditionOutputFolder,
                              ConditionDefectsOnly};

// Registers the pointer type with Qt's meta-type system, under which the document list stores its
// kind objects. The static makes the registration run once; later calls return the stored id.
int templateObjectType()
{
    static const int id = qRegisterMetaType<ExportTemplateClass*>("ExportTemplateClass*");
    return id;
}

} // namespace

ReportGeneratorForm::ReportGeneratorForm(QWidget* parent) : QDialog(parent), ui(new Ui::ReportGeneratorFormClass)
{
    templateObjectType();
    ui->setupUi(this);
    setupTemplateActions();
    setWindowTitle(QStringLiteral("Генератор отчетов"));
    // The kinds must exist before fillDocumentList and fitListsToNames, which both walk
    // m_templates.
    m_templates = makeReportTemplates();

    m_documents = new QStandardItemModel(this);
    ui->DocumentList->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->DocumentList->setModel(m_documents);
    fillDocumentList();

    m_template_model = new QStandardItemModel(this);
    ui->TemplateList->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->TemplateList->setModel(m_template_model);
    // Needs both lists to have their models: it measures the filled document list, and fills and
    // empties the template model itself.
    fitListsToNames();

    // The width the dialog has beyond its lists goes to the condition list,
    // not to the spacers under the document and template lists, so that the
    // widest condition widget shows whole at the dialog's own size.
    ui->gridLayout->setColumnStretch(3, 1);
    ui->ConditionsList->setFocusPolicy(Qt::NoFocus);
    ui->ConditionsList->setStyleSheet(QStringLiteral("*:hover { background-color: transparent; }"));

    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->DocumentList, &QListView::clicked, this, &ReportGeneratorForm::showConditions);
    connect(ui->GenerateBTN, &QPushButton::clicked, this, &ReportGeneratorForm::generateReport);
}

void ReportGeneratorForm::fitListsToNames()
{
    // Every kind's name and every template's name is read whole, without
    // scrolling sideways.
    fitItemViewToItems(ui->DocumentList);
    // The template names of all kinds are put into the model together just to be measured, so that
    // the list's width need not change when another kind is picked. The model is emptied again
    // below, and showConditions fills it with one kind's names.
    for (const auto& object : m_templates)
        for (const QString& name : object->templateNames())
            m_template_model->appendRow(new QStandardItem(name));
    fitItemViewToItems(ui->TemplateList);
    m_template_model->clear();
}

// Sizes each condition row from its widget's hints, then widens the list to the widest row and
// enlarges the dialog by the height the rows lack. It runs after the rows are built, since rows
// without a widget are skipped.
void ReportGeneratorForm::fitConditionsToRows()
{
    int widest = 0;
    int rows = 0;
    for (int row = 0; row < ui->ConditionsList->count(); ++row) {
        QListWidgetItem* item = ui->ConditionsList->item(row);
        QWidget* widget = ui->ConditionsList->itemWidget(item);
        if (!widget)
            continue;
        // A row as high as its widget asks and as wide as it can be drawn: the
        // list stretches its rows to its own width.
        const QSize least = widget->minimumSizeHint();
        item->setSizeHint(QSize(least.width(), std::max(least.height(), widget->sizeHint().height())));
        widest = std::max(widest, least.width());
        rows += item->sizeHint().height();
    }
    // The list is at least 401 wide, however narrow the widgets are.
    ui->ConditionsList->setMinimumWidth(std::max(401, itemViewWidthFor(ui->ConditionsList, widest)));
    // The dialog grows to show the rows whole, within the screen.
    layout()->activate();
    // The height missing for all rows to show: rows of 500 in a list 300 high with a frame of 1
    // give 500 + 2 - 300 = 202. A negative result means there is room to spare, and the dialog
    // then keeps its height.
    const int lower = rows + 2 * ui->ConditionsList->frameWidth() - ui->ConditionsList->height();
    // Neither side shrinks here, so a dialog the user has enlarged keeps its size when a kind with
    // fewer conditions is picked, unless the screen is smaller.
    QSize wanted(std::max(width(), sizeHint().width()), height() + std::max(0, lower));
    if (const QScreen* shown = screen())
        wanted = wanted.boundedTo(shown->availableGeometry().size());
    // The minimum size is applied last and so wins over the screen limit above.
    if (wanted != size())
        resize(wanted.expandedTo(minimumSize()));
}

ReportGeneratorForm::~ReportGeneratorForm()
{
    // The condition widgets go before the template objects they were made for.
    clearConditions();
}

void ReportGeneratorForm::clearConditions()
{
    // The rows' widgets go at once, not at the next turn of the event loop, so
    // that only the new kind's widgets can be found and clicked.
    for (int row = 0; row < ui->ConditionsList->count(); ++row) {
        QListWidgetItem* item = ui->ConditionsList->item(row);
        // The pointer is fetched before the row gives up its widget; afterwards itemWidget would
        // no longer return it.
        QWidget* widget = ui->ConditionsList->itemWidget(item);
        ui->ConditionsList->removeItemWidget(item);
        delete widget;
    }
    ui->ConditionsList->clear();
}

void ReportGeneratorForm::loadIcons()
{
    // Without the library, or for a picture it lacks, the icon member stays null: the tool button
    // then keeps the icon it has from the form, and the menu entry shows none.
    HostIconLibrary* library = moduleIconLibrary();
    if (!library)
        return;
    const QPixmap create = icon(library, 103);
    const QPixmap edit = icon(library, 106);
    const QPixmap remove = icon(library, 101);
    if (!create.isNull())
        m_create_icon = QIcon(create);
    if (!edit.isNull())
        m_edit_icon = QIcon(edit);
    if (!remove.isNull())
        m_delete_icon = QIcon(remove);
}

void ReportGeneratorForm::setupTemplateActions()
{
    // Icons are loaded first because both the buttons and the menu built at the end take them from
    // the members.
    loadIcons();
    if (!m_create_icon.isNull())
        ui->CreateTemplateBTN->setIcon(m_create_icon);
    if (!m_edit_icon.isNull())
        ui->EditTemplateBTN->setIcon(m_edit_icon);
    if (!m_delete_icon.isNull())
        ui->DeleteTemplateBTN->setIcon(m_delete_icon);
    connect(ui->CreateTemplateBTN, &QToolButton::clicked, this, &ReportGeneratorForm::createTemplate);
    connect(ui->EditTemplateBTN, &QToolButton::clicked, this, &ReportGeneratorForm::editTemplate);
    connect(ui->DeleteTemplateBTN, &QToolButton::clicked, this, &ReportGeneratorForm::deleteTemplate);
    setupTemplateMenu();
}

// Builds the context menu of the template list. Its actions lead to the same slots as the tool
// buttons, so a change to a slot reaches both.
void ReportGeneratorForm::setupTemplateMenu()
{
    m_menu = new QMenu(this);
    m_create_action = m_menu->addAction(m_create_icon, QStringLiteral("Создать"));
    m_edit_action = m_menu->addAction(m_edit_icon, QStringLiteral("Редактировать"));
    m_menu->addSeparator();
    m_delete_action = m_menu->addAction(m_delete_icon, QStringLiteral("Удалить"));
    connect(m_create_action, &QAction::triggered, this, &ReportGeneratorForm::createTemplate);
    connect(m_edit_action, &QAction::triggered, this, &ReportGeneratorForm::editTemplate);
    connect(m_delete_action, &QAction::triggered, this, &ReportGeneratorForm::deleteTemplate);
    ui->TemplateList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal's point is relative to the list, while popup needs screen coordinates.
    connect(ui->TemplateList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { m_menu->popup(ui->TemplateList->mapToGlobal(point)); });
}

// Each item carries its kind's type under Qt::UserRole and the object's pointer under the next
// role, where templateOf reads it. The pointer does not own the object.
void ReportGeneratorForm::fillDocumentList()
{
    for (const auto& object : m_templates) {
        auto* item = new QStandardItem(object->m_title);
        item->setData(object->m_type, Qt::UserRole);
        item->setData(QVariant::fromValue(object.get()), Qt::UserRole + 1);
        item->setEditable(false);
        m_documents->appendRow(item);
    }
}

// Gives the kind object behind a row of the document list, or null when the index is invalid or
// holds no such pointer.
ExportTemplateClass* ReportGeneratorForm::templateOf(const QModelIndex& index)
{
    templateObjectType();
    return index.data(Qt::UserRole + 1).value<ExportTemplateClass*>();
}

// Finds the widget by the condition bit showConditions stored in the row, since the row numbers
// differ from kind to kind. Null means that the current kind has no such row.
QWidget* ReportGeneratorForm::conditionWidget(int bit) const
{
    for (int row = 0; row < ui->ConditionsList->count(); ++row) {
        QListWidgetItem* item = ui->ConditionsList->item(row);
        if (item->data(Qt::UserRole).toInt() == bit)
            return ui->ConditionsList->itemWidget(item);
    }
    return nullptr;
}

// Rebuilds the template list and the condition rows for the kind at the index. The condition
// widgets are made anew each time, so whatever was set in the earlier ones is lost, even when the
// same kind is clicked again. An invalid index changes nothing.
void ReportGeneratorForm::showConditions(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    ExportTemplateClass* object = templateOf(index);
    if (!object)
        return;
    const QMap<int, QString> names = object->templateNames();
    m_template_model->clear();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        auto* item = new QStandardItem(it.value());
        // The key from templateNames() is kept with the item, because selectTemplate and the
        // editor take this key and not the row number.
        item->setData(it.key(), Qt::UserRole);
        item->setEditable(false);
        m_template_model->appendRow(item);
    }
    // The first template is preselected, so a kind that has templates can be generated without a
    // click in the template list.
    if (m_template_model->rowCount() > 0)
        ui->TemplateList->setCurrentIndex(m_template_model->index(0, 0));

    clearConditions();
    for (int bit : ConditionOrder) {
        // Going through ConditionOrder and not through the mask keeps the rows in the same order
        // for every kind.
        if (!(object->m_condition_mask & bit))
            continue;
        QWidget* widget = makeConditionWidget(bit, object);
        if (!widget)
            continue;
        auto* item = new QListWidgetItem();
        // copyConditions and conditionWidget tell the rows apart by this bit.
        item->setData(Qt::UserRole, bit);
        // The row is just a holder for its widget and must not be highlighted as a choice.
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        ui->ConditionsList->addItem(item);
        ui->ConditionsList->setItemWidget(item, widget);
    }
    fitConditionsToRows();
}

// Makes the widget for one condition bit, already filled with its starting values where it needs
// them. The form is the first parent; setItemWidget then hands the widget to the list. A null
// result makes showConditions leave the row out.
QWidget* ReportGeneratorForm::makeConditionWidget(int bit, ExportTemplateClass* object)
{
    switch (bit) {
    case ConditionCycles:
        return new ReportCyclesSelectionWidget(this);
    case ConditionProjectPart:
        return new ReportTreeProjectPartWidget(this);
    case ConditionElementFilter: {
        auto* widget = new ReportTreeFilterElementsWidget(this);
        widget->elementKind = object->m_element_kind;
        widget->loadElements();
        return widget;
    }
    case ConditionPositionSelector:
        return new ReportPositionSelectorWidget(this);
    case ConditionSingleCycle:
        return new ReportSingleCycleSelectionWidget(this);
    case ConditionTemperatureColormap:
    case ConditionDeformationColormap:
    case ConditionTemperatureDifferenceColormap: {
        const ProjectContext& ctx = projectContext();
        auto* widget = new ReportColorMapSelectionWidget(this);
        // The three colour conditions share one widget class and differ only in the project
        // palette they start from.
        widget->colorMap()->selectLevelMap(bit == ConditionTemperatureColormap    ? ctx.TemperatureColormapID
                                           : bit == ConditionDeformationColormap ? ctx.DeformationColormapID
                                                                                 : ctx.DynamicTemperatureColormapID);
        return widget;
    }
    case ConditionOutputFolder: {
        auto* widget = new ReportFolderSelectionWidget(this);
        widget->showRememberedFolder();
        return widget;
    }
    case ConditionDefectsOnly:
        return new ReportDefectOnliCheckWidget(this);
    default:
        // The widgets of the other conditions come with their document kinds.
        return nullptr;
    }
}

// Needs a chosen kind but no chosen template, so the first template of a kind can be made here.
// The lists are rebuilt only when the editor was accepted.
void ReportGeneratorForm::createTemplate()
{
    const QModelIndex kind = ui->DocumentList->currentIndex();
    if (!kind.isValid())
        return;
    ExportTemplateClass* object = templateOf(kind);
    TemplateEditorDialog dialog(this);
    dialog.setNewTemplate(object);
    if (dialog.exec() == QDialog::Accepted)
        showConditions(ui->DocumentList->currentIndex());
}

void ReportGeneratorForm::editTemplate()
{
    const QModelIndex kind = ui->DocumentList->currentIndex();
    const QModelIndex chosen = ui->TemplateList->currentIndex();
    if (!kind.isValid() || !chosen.isValid())
        return;
    ExportTemplateClass* object = templateOf(kind);
    // This is the template's key, which need not equal its row in the list.
    const int index = chosen.data(Qt::UserRole).toInt();
    object->selectTemplate(index);
    TemplateEditorDialog dialog(this);
    dialog.setTemplate(object, index);
    if (dialog.exec() == QDialog::Accepted)
        showConditions(ui->DocumentList->currentIndex());
}

// Deletes the description of the chosen template after a confirmation.
void ReportGeneratorForm::deleteTemplate()
{
    const QModelIndex kind = ui->DocumentList->currentIndex();
    const QModelIndex chosen = ui->TemplateList->currentIndex();
    if (kind.isValid() && chosen.isValid()) {
        ExportTemplateClass* object = templateOf(kind);
        // Selecting comes first because m_template_name and m_description_path, used in the
        // question and for the removal, are those of the selected template. If it cannot be
        // selected, nothing is asked or removed.
        if (object && object->selectTemplate(chosen.data(Qt::UserRole).toInt())) {
            const QString path = object->m_description_path;
            const QString question = QStringLiteral("Сопоставление шаблона '%1' \n %2 \n будет удалено?")
                                         .arg(object->m_template_name, path);
            if (QMessageBox::question(this, QStringLiteral("Внимание"), question, QMessageBox::Yes | QMessageBox::No)
                == QMessageBox::Yes) {
                // Only the file at m_description_path is removed here.
                if (!QFile::remove(path)) {
                    QMessageBox::warning(this, QStringLiteral("Внимание"),
                                         QStringLiteral("Файл '%1'  \n не удален").arg(path), QMessageBox::Ok);
                    // Leaves before the rescan and the rebuild: the file is still there, so the
                    // lists and the conditions already set stay as they are.
                    return;
                }
                // The kind reads its templates again, so that the list rebuilt below no longer
                // offers the deleted one.
                object->scanTemplates();
            }
        }
    }
    // Also reached when the user answers no, so the condition widgets are reset in that case too.
    showConditions(ui->DocumentList->currentIndex());
}

// Asks for the file to write and remembers its folder for the next report. An empty result means
// that the user cancelled, and then the remembered folder stays unchanged.
QString ReportGeneratorForm::askOutputPath(const QString& suggestedName, const QString& startFolder)
{
    // With the folder "D:/out" and the name "a.docx" the dialog starts at "D:/out/a.docx"; without
    // a folder it starts at the bare name.
    const QString start = startFolder.isEmpty() ? suggestedName : QDir(startFolder).filePath(suggestedName);
    const QString path = askSaveFileName(this, QString(), start, QStringLiteral("Документ Word (*.docx)"));
    if (path.isEmpty())
        return QString();
    // The folder row of the batch kinds starts from the same setting, so a folder chosen here
    // shows up there as well.
    projectContext().CurrentExportPath = QFileInfo(path).absolutePath();
    keepProjectChoices();
    return path;
}

void ReportGeneratorForm::warn(const QString& text)
{
    QMessageBox::warning(this, QStringLiteral("Внимание"), text, QMessageBox::Ok);
}

// Copies the values of the condition rows into the kind object before it writes. The object lives
// as long as the form, so a field that no row sets keeps its value from an earlier run. False
// means that the export folder is missing and the user has been told.
bool ReportGeneratorForm::copyConditions(ExportTemplateClass* object)
{
    auto* conditions = dynamic_cast<ReportConditions*>(object);
    // A kind that is not a ReportConditions has nowhere to put conditions, which counts as
    // success.
    if (!conditions)
        return true;
    const QString type = object->m_type;
    // Reset on each run, so that a kind without a single-cycle row is not judged by the row of an
    // earlier kind.
    m_single_cycle_chosen = true;
    for (int row = 0; row < ui->ConditionsList->count(); ++row) {
        QListWidgetItem* item = ui->ConditionsList->item(row);
        const int bit = item->data(Qt::UserRole).toInt();
        QWidget* widget = ui->ConditionsList->itemWidget(item);
        // A row may be shown for a kind that does not read it; its value is then not copied.
        if (!reportKindReadsRow(type, bit) || !widget)
            continue;
        if (auto* cycles = qobject_cast<ReportCyclesSelectionWidget*>(widget)) {
            const QList<int> range = cycles->cycleRange();
            if (type != QLatin1String("ts_passport"))
                conditions->cycleTexts = cycles->cycleTexts;
            // This kind takes just the two ends of the range: for cycles 3, 5, 8 the base is 3 and
            // the current one 8. When the same cycle is picked twice both ends are equal. An empty
            // range gives -1 for both, which haveCycles rejects.
            if (type == QLatin1String("ts_temp_diff")) {
                conditions->baseCycleId = range.isEmpty() ? -1 : range.first();
                conditions->currentCycleId = range.isEmpty() ? -1 : range.last();
            } else {
                conditions->cycleIds = range;
            }
        } else if (auto* cycle = qobject_cast<ReportSingleCycleSelectionWidget*>(widget)) {
            conditions->cycleTexts = cycle->cycleTexts();
            m_single_cycle_chosen = cycle->cycleCombo()->currentIndex() >= 0;
            // An empty combo has no data and would turn into 0, which could pass for a cycle id,
            // so -1 is set instead.
            conditions->cycleId = m_single_cycle_chosen ? cycle->cycleCombo()->currentData().toInt() : -1;
        } else if (auto* colours = qobject_cast<ReportColorMapSelectionWidget*>(widget)) {
            // Only the palette's entries are passed on, not its other fields.
            conditions->colorScale.setEntries(colours->selectedLevelMap().entries);
        } else if (auto* part = qobject_cast<ReportTreeProjectPartWidget*>(widget)) {
            conditions->partTable = part->partTable();
            conditions->partId = part->partId();
        } else if (auto* elements = qobject_cast<ReportTreeFilterElementsWidget*>(widget)) {
            conditions->elements = elements->checkedElements();
        } else if (auto* positions = qobject_cast<ReportPositionSelectorWidget*>(widget)) {
            conditions->positionIds = positions->selectedPositions();
        } else if (auto* defects = qobject_cast<ReportDefectOnliCheckWidget*>(widget)) {
            conditions->defectsOnly = defects->defectsOnly();
        } else if (auto* folderRow = qobject_cast<ReportFolderSelectionWidget*>(widget)) {
            const QString folder = folderRow->exportFolder();
            // Rows are copied top to bottom, so the values of the rows above are already set when
            // a missing folder stops the copying.
            if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
                warn(QStringLiteral("Необходимо указать папку для экспорта"));
                return false;
            }
            conditions->exportFolder = folder;
            conditions->overwriteFiles = folderRow->overwriteFiles();
            conditions->mergeFiles = folderRow->mergeFiles();
            // The merged state reports are a statement of the positions' state, not passports.
            const QString merged = type == QLatin1String("ts_passport") ? QStringLiteral("/Общий_паспорт_термоскважин.docx")
                                                                        : QStringLiteral("/Ведомости_технического_состояния_позиций.docx");
            // With merging on, the folder "D:/out" gives a fixed file name inside it; with merging
            // off the path is cleared, so that none is left from an earlier run.
            conditions->mergedFilePath = conditions->mergeFiles ? folder + merged : QString();
        }
    }
    return true;
}

// Tells whether the cycles the kind needs were chosen. It judges the values copyConditions has
// just stored, so it must be called after it. Kinds that need no cycles pass.
bool ReportGeneratorForm::haveCycles(ExportTemplateClass* object) const
{
    const auto* conditions = dynamic_cast<const ReportConditions*>(object);
    if (!conditions || !reportKindNeedsCycles(object->m_type))
        return true;
    const int mask = object->m_condition_mask;
    if (mask & ConditionSingleCycle)
        return m_single_cycle_chosen;
    // This kind's cycles are stored as a pair and not in cycleIds, so the list checked below would
    // say nothing about them.
    if (object->m_type == QLatin1String("ts_temp_diff"))
        return conditions->baseCycleId != -1 && conditions->currentCycleId != -1;
    return !conditions->cycleIds.isEmpty();
}

void ReportGeneratorForm::openDocument(const QString& path)
{
    openWrittenDocument(this, path, QStringLiteral("файлов DOCX"));
}

// Makes a single document: asks for the path, copies and checks the conditions, exports, then
// opens the file or prints why it was not made. The path is asked first, so cancelling there
// leaves the kind's conditions untouched.
void ReportGeneratorForm::generateDocument(ExportTemplateClass* object)
{
    const QString path = askOutputPath(object->m_template_name, projectContext().CurrentExportPath);
    if (path.isEmpty())
        return;
    // The "common" kind takes no conditions and is written without the start and end messages; a
    // failure is still printed.
    const bool common = object->m_type == QLatin1String("common");
    if (!common) {
        copyConditions(object);
        if (!haveCycles(object)) {
            warn(QStringLiteral("Необходимо выбрать цикл измерений"));
            return;
        }
        hostPrint(QStringLiteral("Начата генерация документа '%1'").arg(path));
    }
    object->exportTo(path);
    // exportTo gives no result here, so the outcome is read from the object afterwards: written,
    // stopped by a failed query, or not saved for another reason.
    if (object->lastExportWritten()) {
        if (!common)
            hostPrint(QStringLiteral("Генерация документа '%1' завершена").arg(path));
        openDocument(path);
    } else if (object->lastExportQueryFailed()) {
        hostPrint(QStringLiteral("Документ '%1' не создан: %2").arg(path, object->lastExportError()));
    } else {
        hostPrint(wholefile::withReason(QStringLiteral("Документ '%1' не создан").arg(path), object->lastExportError()));
    }
}

// Makes one document per item in the chosen folder. No path is asked, since the folder row
// supplies it, and a missing folder stops the run before anything is printed as started.
void ReportGeneratorForm::generateBatch(ExportTemplateClass* object)
{
    if (!copyConditions(object))
        return;
    auto* conditions = dynamic_cast<ReportConditions*>(object);
    const bool passports = object->m_type == QLatin1String("ts_passport");
    if (passports)
        hostPrint(QStringLiteral("Начата генерация паспортов ТС (Папка '%1')").arg(conditions->exportFolder));
    else
        hostPrint(QStringLiteral("Начата генерация ведомостей технического состояния позиций"));
    // The closing message below is printed whatever the outcome, so it tells that the run is over,
    // not that each document was made.
    object->exportBatch();
    if (passports)
        hostPrint(QStringLiteral("Завершена генерация паспортов ТС"));
    else
        hostPrint(QStringLiteral("Закончена генерация ведомостей технического состояния позиций"));
    // A batch reports a written document only when it made the merged one.
    if (conditions->mergeFiles && object->lastExportWritten())
        openDocument(conditions->mergedFilePath);
}

// Checks that a kind and a template are chosen, selects the template in the kind object and passes
// it on to the batch or the single-document path. Selecting must come before either, because the
// export works with the selected template.
void ReportGeneratorForm::generateReport()
{
    const QModelIndex kind = ui->DocumentList->currentIndex();
    const QModelIndex chosen = ui->TemplateList->currentIndex();
    if (!kind.isValid() || !chosen.isValid()) {
        // A description that cannot be read hides its template: say which and why.
        QString text = QStringLiteral("Необходимо выбрать документ и шаблон");
        const ExportTemplateClass* object = kind.isValid() ? templateOf(kind) : nullptr;
        if (object && !object->unreadableDescriptions().isEmpty())
            text += QStringLiteral("\n\nНе прочитаны описания шаблонов (эти шаблоны не показаны):\n")
                    + object->unreadableDescriptions().join(QLatin1Char('\n'));
        warn(text);
        return;
    }
    ExportTemplateClass* object = templateOf(kind);
    if (!object)
        return;
    // A template that cannot be read has been named with its reason; no
    // document is made from another one.
    if (!object->selectTemplate(chosen.data(Qt::UserRole).toInt()))
        return;
    // The type decides the route: batch kinds write into a folder, the others into one file the
    // user names.
    if (isBatchReportKind(object->m_type))
        generateBatch(object);
    else
        generateDocument(object);
}
