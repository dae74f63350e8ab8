/*
 * Edits the layers of one well as a table and writes them back as a whole. m_layers is the truth
 * and the item model only its picture: buttons and menu actions change the vector, restack it from
 * the first affected row and rebuild the table, while a typed cell travels the other way through
 * onCellChanged. The dataChanged connection is therefore taken down whenever the code itself
 * writes to the model. The element id must be set before loadLayers or saveLayers, since both do
 * nothing without one.
 */
#include "kinds/geology/BaseLayerEditorDialog.h"

#include "core/ProjectContext.h"
#include "core/RefusedRead.h"
#include "kinds/geology/HatchPreview.h"
#include "kinds/geology/IGSLayerEGEDelegate.h"
#include "core/MeasureNumber.h"
#include "ui_BaseLayerEditorDialog.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QStandardItemModel>
#include <cmath>

namespace {

// QString::number ignores the locale, so the decimal sign is a point on every computer: 1.5 gives
// "1.50".
QString twoDecimals(double v)
{
    return QString::number(v, 'f', 2);
}

// A number typed into a cell; a comma reads as the decimal point.
bool cellNumber(const QVariant& value, double* out)
{
    // Read as a file's cell is: "nan", "inf" or "1.2.3" are no depth.
    const measurenumber::Cell typed = measurenumber::readCell(value.toString());
    // On failure `out` is left as it was, so the caller must look at the result before using the
    // number.
    if (!typed.isNumber())
        return false;
    *out = typed.value;
    return true;
}

} // namespace

// Reads the catalogue but not the layers, which need an element id and the subclass's table name;
// a virtual call made from here would still reach the base tableName.
BaseLayerEditorDialog::BaseLayerEditorDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::BaseLayerEditorDialogClass)
{
    ui->setupUi(this);
    m_model = new QStandardItemModel(0, 6, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("Глубина от (м)"), QStringLiteral("Глубина до (м)"),
                                        QStringLiteral("Толщина (м)"), QStringLiteral("Штриховка"),
                                        QStringLiteral("ИГЭ"), QStringLiteral("Описание")});
    QTableView* table = ui->LayersTable;
    // Goes before the selectionChanged connection below, because setModel gives the view a new
    // selection model.
    table->setModel(m_model);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setShowGrid(true);
    table->setAlternatingRowColors(false);
    table->verticalHeader()->setMinimumSectionSize(50);
    table->verticalHeader()->setDefaultSectionSize(50);
    // Icon size, hatch column width and row height agree with the 120 by 50 pixmap of hatchIcon;
    // change them together.
    table->setIconSize(QSize(120, 50));
    table->horizontalHeader()->setSectionResizeMode(HatchColumn, QHeaderView::Fixed);
    table->setColumnWidth(HatchColumn, 120);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->setItemDelegateForColumn(EgeColumn, new IGSLayerEGEDelegate(this));

    m_addAction = new QAction(QStringLiteral("Добавить слой"), this);
    m_duplicateAction = new QAction(QStringLiteral("Дублировать"), this);
    m_deleteAction = new QAction(QStringLiteral("Удалить"), this);
    m_upAction = new QAction(QStringLiteral("Переместить вверх"), this);
    m_downAction = new QAction(QStringLiteral("Переместить вниз"), this);

    connect(ui->AddLayerBtn, &QPushButton::clicked, this, &BaseLayerEditorDialog::onAddLayer);
    connect(m_addAction, &QAction::triggered, this, &BaseLayerEditorDialog::onAddLayer);
    connect(ui->DuplicateLayerBtn, &QPushButton::clicked, this, &BaseLayerEditorDialog::onDuplicateLayer);
    connect(m_duplicateAction, &QAction::triggered, this, &BaseLayerEditorDialog::onDuplicateLayer);
    connect(ui->DeleteLayerBtn, &QPushButton::clicked, this, &BaseLayerEditorDialog::onDeleteLayer);
    connect(m_deleteAction, &QAction::triggered, this, &BaseLayerEditorDialog::onDeleteLayer);
    connect(ui->MoveUpBtn, &QPushButton::clicked, this, &BaseLayerEditorDialog::onMoveLayerUp);
    connect(m_upAction, &QAction::triggered, this, &BaseLayerEditorDialog::onMoveLayerUp);
    connect(ui->MoveDownBtn, &QPushButton::clicked, this, &BaseLayerEditorDialog::onMoveLayerDown);
    connect(m_downAction, &QAction::triggered, this, &BaseLayerEditorDialog::onMoveLayerDown);
    connect(ui->SaveBtn, &QPushButton::clicked, this, &BaseLayerEditorDialog::onSaveClicked);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &BaseLayerEditorDialog::onCancelClicked);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &BaseLayerEditorDialog::onSelectionChanged);
    connect(table, &QWidget::customContextMenuRequested, this, &BaseLayerEditorDialog::onContextMenu);
    connectCellHandler();

    loadEgeCatalog();
}

// Defined here, where the generated form class is complete, because the unique_ptr in the header
// sees only its forward declaration and could not delete it there.
BaseLayerEditorDialog::~BaseLayerEditorDialog() = default;

QString BaseLayerEditorDialog::tableName() const
{
    return QString();
}

// The guard keeps a single connection however often this is called; a second one would handle each
// edit twice.
void BaseLayerEditorDialog::connectCellHandler()
{
    if (!m_cellConnection)
        m_cellConnection = connect(m_model, &QStandardItemModel::dataChanged, this, &BaseLayerEditorDialog::onCellChanged);
}

void BaseLayerEditorDialog::disconnectCellHandler()
{
    disconnect(m_cellConnection);
    m_cellConnection = QMetaObject::Connection();
}

// Accepts only text that starts with "#": "#ff0000" gives red, while "red", which QColor itself
// would understand, gives white, as do empty and malformed texts.
QColor BaseLayerEditorDialog::colorFromHex(const QString& text)
{
    if (text.isEmpty() || !text.startsWith(QLatin1Char('#')))
        return Qt::white;
    const QColor color(text);
    return color.isValid() ? color : QColor(Qt::white);
}

// The parts are joined as plain text, so moduleFolder must already end with a separator.
QString BaseLayerEditorDialog::patternFolder()
{
    return projectContext().moduleFolder() + QStringLiteral("pats/");
}

void BaseLayerEditorDialog::loadEgeCatalog()
{
    ProjectContext& ctx = projectContext();
    // Without a connection the lookups stay as they are and no refusal is reported.
    if (!ctx.checkConnection() || !ctx.connection())
        return;
    const RowsRead<ReadDone> read = readEgeLookups(ctx.connection(), &m_lookups);
    if (!read)
        closeRefused(QStringLiteral("Каталог ИГЭ не прочитан из базы данных: %1.").arg(read.why()));
    // Rows already in the table took their labels and choices from the old lookups, so they are
    // built again.
    refreshTable();
}

void BaseLayerEditorDialog::loadLayers()
{
    // Without an element id nothing is read, and layers given through setLayers stay in place.
    if (m_elementId <= 0)
        return;
    m_layers.clear();
    // A well whose layers were refused never shows as one without layers:
    // saving that would delete them.
    const RowsRead<ReadDone> read = readGeologyLayers(projectContext().connection(), tableName(), m_elementId, &m_layers);
    if (!read)
        closeRefused(QStringLiteral("Слои скважины не прочитаны из базы данных: %1.").arg(read.why()));
    refreshTable();
}

void BaseLayerEditorDialog::closeRefused(const QString& unread)
{
    if (m_refused)
        return;  // said once: the dialog is already closing
    m_refused = true;
    closeRefusedDialog(this, unread + QStringLiteral(" Окно слоев закрыто, ничего не изменено."));
}

// The layer's colour is the background, with the pattern drawn over it in black; a layer without a
// pattern name gets the plain colour.
QPixmap BaseLayerEditorDialog::hatchIcon(const GeologyLayer& layer) const
{
    const QColor color = colorFromHex(layer.color_hex);
    if (!layer.hatch_pattern_name.isEmpty())
        return renderHatchPreview(layer.hatch_pattern_name, patternFolder(), 120, 50, layer.hatch_scale, color,
                                  Qt::black);
    QPixmap plain(120, 50);
    plain.fill(color);
    return plain;
}

// Rebuilds every row from m_layers. The handler is off meanwhile because appendLayerRow also sets
// data on an item already in the model, which emits dataChanged. The old rows take the selection
// with them, so callers that want a row selected do it afterwards.
void BaseLayerEditorDialog::refreshTable()
{
    disconnectCellHandler();
    m_model->setRowCount(0);
    for (int i = 0; i < m_layers.size(); ++i)
        appendLayerRow(i);
    ui->LayersTable->resizeColumnsToContents();
    connectCellHandler();
}

void BaseLayerEditorDialog::appendLayerRow(int row)
{
    if (row < 0 || row >= m_layers.size())
        return;
    const GeologyLayer& l = m_layers[row];
    // A missing depth shows empty, and so does the thickness it would give.
    auto* from = new QStandardItem(l.depth_from_missing ? QString() : twoDecimals(l.depth_from));
    // The displayed text is rounded to two decimals; the full value stays beside it under
    // UserRole.
    from->setData(l.depth_from, Qt::UserRole);
    // The upper depth is read-only because onCellChanged has no branch that would carry an edit of
    // it back to the layer.
    from->setEditable(false);
    auto* to = new QStandardItem(l.depth_to_missing ? QString() : twoDecimals(l.depth_to));
    to->setData(l.depth_to, Qt::UserRole);
    auto* thickness = new QStandardItem(l.depth_from_missing || l.depth_to_missing ? QString()
                                                                                   : twoDecimals(l.thickness()));
    auto* hatch = new QStandardItem();
    hatch->setData(hatchIcon(l), Qt::DecorationRole);
    hatch->setEditable(false);
    // An id that the catalogue lacks shows an empty label, but the id itself is kept under
    // UserRole.
    auto* ege = new QStandardItem(m_lookups.display.value(l.ege_id));
    ege->setData(l.ege_id, Qt::UserRole);
    // The whole catalogue travels with the cell as id to label. QVariantMap keys are strings,
    // hence the conversion, and they sort as text: "10" comes before "2".
    QVariantMap choices;
    for (auto it = m_lookups.display.constBegin(); it != m_lookups.display.constEnd(); ++it)
        choices.insert(QString::number(it.key()), it.value());
    ege->setData(choices, Qt::UserRole + 2);
    auto* description = new QStandardItem(l.description);
    m_model->appendRow({from, to, thickness, hatch, ege, description});
    from->setData(l.layer_id, Qt::UserRole + 1);
}

// Inside the body the leading :: is needed to reach the free function, as plain lookup would stop
// at this member of the same name.
void BaseLayerEditorDialog::restackLayers(int first)
{
    ::restackLayers(m_layers, first);
}

// An empty text from layerFault means the layer is valid. `message` must not be null and is
// overwritten on success too.
bool BaseLayerEditorDialog::validateLayer(int row, QString* message) const
{
    *message = layerFault(m_layers, row);
    return message->isEmpty();
}

bool BaseLayerEditorDialog::validateLayers(QString* message) const
{
    *message = layersFault(m_layers);
    return message->isEmpty();
}

// The table allows one selected row at a time, so the first is the only one; -1 stands for no
// selection and is what the callers test for.
int BaseLayerEditorDialog::selectedRow() const
{
    const QModelIndexList rows = ui->LayersTable->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void BaseLayerEditorDialog::selectRow(int row)
{
    ui->LayersTable->selectRow(row);
}

// The new layer starts where the last one ends and is one metre thick: below a bottom at 3.5 it
// runs from 3.5 to 4.5, and in an empty well from 0 to 1. It takes the first catalogue entry by id
// when there is one.
void BaseLayerEditorDialog::onAddLayer()
{
    GeologyLayer l;
    l.layer_id = -1;
    l.element_id = m_elementId;
    if (!m_lookups.display.isEmpty()) {
        l.ege_id = m_lookups.display.firstKey();
        m_lookups.applyTo(l.ege_id, l);
    }
    l.depth_from = m_layers.isEmpty() ? 0.0 : m_layers.last().depth_to;
    l.depth_to = l.depth_from + 1.0;
    appendLayerAtBottom(l);
}

void BaseLayerEditorDialog::onDuplicateLayer()
{
    const int row = selectedRow();
    if (row < 0 || row >= m_layers.size())
        return;
    GeologyLayer copy = m_layers[row];
    // Taken before the depths are overwritten, since the thickness follows from them. A copy of a
    // layer from 2.0 to 3.5 placed under a bottom at 10.0 runs from 10.0 to 11.5.
    const double t = copy.thickness();
    // The copy must not carry the id of the layer it came from, so it gets the same -1 as an added
    // layer.
    copy.layer_id = -1;
    copy.depth_from = m_layers.last().depth_to;
    copy.depth_to = copy.depth_from + t;
    appendLayerAtBottom(copy);
}

// The row is selected last because refreshTable replaces all rows.
void BaseLayerEditorDialog::appendLayerAtBottom(const GeologyLayer& layer)
{
    m_layers.append(layer);
    restackLayers(m_layers.size() - 1);
    refreshTable();
    selectRow(m_layers.size() - 1);
}

void BaseLayerEditorDialog::onDeleteLayer()
{
    const int row = selectedRow();
    if (row < 0 || row >= m_layers.size())
        return;
    if (QMessageBox::question(this, QStringLiteral("Подтверждение"), QStringLiteral("Удалить выбранный слой?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    m_layers.removeAt(row);
    // After the removal `row` is the index of the layer that followed, the first one whose depths
    // no longer meet the layer above.
    restackLayers(row);
    refreshTable();
    ui->LayersTable->clearSelection();
}

void BaseLayerEditorDialog::onMoveLayerUp()
{
    const int row = selectedRow();
    // Covers both no selection (-1) and the top row, which has nothing above it to swap with.
    if (row <= 0 || row >= m_layers.size())
        return;
    std::swap(m_layers[row], m_layers[row - 1]);
    // Restacking starts at the upper of the two swapped places, since both layers now sit at new
    // depths. The selection then follows the moved layer, so repeated clicks carry it further up.
    restackLayers(row - 1);
    refreshTable();
    selectRow(row - 1);
}

void BaseLayerEditorDialog::onMoveLayerDown()
{
    const int row = selectedRow();
    // The last row has no neighbour below; in an empty list the bound is -1, so nothing passes.
    if (row < 0 || row >= m_layers.size() - 1)
        return;
    std::swap(m_layers[row], m_layers[row + 1]);
    restackLayers(row);
    refreshTable();
    selectRow(row + 1);
}

// Governs the buttons only; the up and down menu actions get their state in onContextMenu just
// before the menu opens.
void BaseLayerEditorDialog::onSelectionChanged()
{
    const int row = selectedRow();
    const bool has = row >= 0;
    ui->DeleteLayerBtn->setEnabled(has);
    ui->DuplicateLayerBtn->setEnabled(has);
    ui->MoveUpBtn->setEnabled(has && row > 0);
    ui->MoveDownBtn->setEnabled(has && row < m_layers.size() - 1);
}

void BaseLayerEditorDialog::onContextMenu(const QPoint& position)
{
    QTableView* table = ui->LayersTable;
    const QModelIndex index = table->indexAt(position);
    // The duplicate, delete and move slots act on selectedRow, so the row under the cursor must be
    // selected before the menu opens.
    if (index.isValid())
        selectRow(index.row());
    // The menu lives on the stack and only borrows the actions; the dialog is their parent, so
    // they outlast it.
    QMenu menu(this);
    menu.addAction(m_addAction);
    if (index.isValid() && index.row() < m_layers.size()) {
        menu.addSeparator();
        menu.addAction(m_duplicateAction);
        menu.addAction(m_deleteAction);
        menu.addSeparator();
        m_upAction->setEnabled(index.row() > 0);
        m_downAction->setEnabled(index.row() < m_layers.size() - 1);
        menu.addAction(m_upAction);
        menu.addAction(m_downAction);
    }
    menu.exec(table->viewport()->mapToGlobal(position));
}

// Carries a change in the table back to m_layers. Depth and thickness edits shift the layers below
// and need a full rebuild, while the other columns are settled in place.
void BaseLayerEditorDialog::onCellChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                          const QVector<int>& roles)
{
    // An empty role list means in Qt that any role may have changed. Changes that cover the ИГЭ
    // column pass with any role; elsewhere one that touches only decoration, for example, is
    // ignored.
    if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole) && !roles.contains(Qt::EditRole)
        && !roles.contains(Qt::UserRole) && !(topLeft.column() <= EgeColumn && EgeColumn <= bottomRight.column()))
        return;
    // The setData calls below would otherwise call this handler again while it is still running.
    disconnectCellHandler();
    bool rebuild = false;
    for (int i = topLeft.row(); i <= bottomRight.row(); ++i) {
        if (i < 0 || i >= m_layers.size())
            continue;
        bool changed = false;
        for (int j = topLeft.column(); j <= bottomRight.column(); ++j) {
            const QModelIndex index = m_model->index(i, j);
            if (!index.isValid())
                continue;
            GeologyLayer& l = m_layers[i];
            double v = 0;
            if ((j == DepthToColumn || j == ThicknessColumn) && !cellNumber(index.data(Qt::DisplayRole), &v)) {
                // A text that is no number keeps the layer as it was, and says so.
                const QString typed = index.data(Qt::DisplayRole).toString();
                // For a layer with no lower depth the cell goes back to empty, not to a number the
                // layer never had.
                const double kept = j == DepthToColumn ? l.depth_to : l.thickness();
                m_model->setData(index, l.depth_to_missing ? QString() : twoDecimals(kept), Qt::EditRole);
                QMessageBox::warning(this, QStringLiteral("Внимание"),
                                     QStringLiteral("Неверное числовое значение: %1").arg(typed));
                continue;
            }
            if (j == DepthToColumn) {
                // A missing depth counts as changed even when the typed number equals the value
                // held, so that the missing mark is cleared.
                if (v != l.depth_to || l.depth_to_missing) {
                    l.depth_to = v;
                    l.depth_to_missing = false;
                    m_model->setData(m_model->index(i, ThicknessColumn), twoDecimals(l.thickness()), Qt::EditRole);
                    // This layer keeps its upper depth; only the ones from the next row down have
                    // to move.
                    restackLayers(i + 1);
                    changed = true;
                    rebuild = true;
                }
            } else if (j == ThicknessColumn) {
                // The tolerance absorbs binary rounding: 3.3 - 1.1 comes out just below 2.2, and
                // typing 2.2 there must not count as an edit.
                if (v > 0
                    && (std::fabs(v - l.thickness()) > 0.001 || l.depth_to_missing)) {
                    // The upper depth is fixed and the lower one gives way: from 2.0, a thickness
                    // of 1.5 puts the bottom at 3.5.
                    l.depth_to = l.depth_from + v;
                    l.depth_to_missing = false;
                    restackLayers(i + 1);
                    rebuild = true;
                }
            } else if (j == EgeColumn) {
                // The choice is read as an id from UserRole, not from the label; text that is no
                // number becomes 0 and is passed over.
                const int id = index.data(Qt::UserRole).toInt();
                if (id > 0 && id != l.ege_id) {
                    l.ege_id = id;
                    changed = true;
                    if (m_lookups.contains(id)) {
                        // Goes before hatchIcon, which draws from the colour and pattern held in
                        // the layer itself.
                        m_lookups.applyTo(id, l);
                        const QSignalBlocker blocker(m_model);
                        m_model->setData(index, m_lookups.display.value(id), Qt::DisplayRole);
                        m_model->setData(m_model->index(i, HatchColumn), hatchIcon(l), Qt::DecorationRole);
                    }
                }
            } else if (j == DescriptionColumn) {
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text != l.description) {
                    l.description = text;
                    changed = true;
                }
            }
        }
        // Only warns: the value stays in the layer, and it is saveLayers that refuses to go on
        // while a fault remains.
        if (changed) {
            QString message;
            if (!validateLayer(i, &message))
                QMessageBox::warning(this, QStringLiteral("Ошибка валидации"), message, QMessageBox::Ok);
        }
    }
    // Left until the loops are done, because the rebuild removes the rows they index. refreshTable
    // connects the handler again itself; the other branch has to do so, or later edits would not
    // reach m_layers.
    if (rebuild)
        refreshTable();
    else
        connectCellHandler();
}

// Checks the whole stack before touching the database. Every failure returns with the dialog open
// and the edits still in m_layers, so the user can correct them and save again; only success
// closes it.
void BaseLayerEditorDialog::saveLayers()
{
    if (m_elementId <= 0)
        return;
    QString message;
    if (!validateLayers(&message)) {
        QMessageBox::warning(this, QStringLiteral("Ошибка валидации"), message, QMessageBox::Ok);
        return;
    }
    const LayerSaveResult result = saveGeologyLayers(projectContext().connection(), tableName(), m_elementId, m_layers);
    if (result.status == LayerSaveResult::InvalidEge) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Ошибка: слой имеет невалидный ИГЭ (ege_id = %1)").arg(result.egeId));
        return;
    }
    if (result.status == LayerSaveResult::Refused) {
        // Both values go into one arg call, so a "%1" inside the server's text is not mistaken for
        // a placeholder.
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Ошибка при сохранении слоя (ege_id=%1): %2")
                                  .arg(QString::number(result.egeId), result.error));
        return;
    }
    QMessageBox::information(this, QStringLiteral("Успех"), QStringLiteral("Слои успешно сохранены"), QMessageBox::Ok);
    accept();
}

void BaseLayerEditorDialog::onSaveClicked()
{
    saveLayers();
}

// Asks even if nothing was edited, as the dialog keeps no record of changes.
void BaseLayerEditorDialog::onCancelClicked()
{
    if (QMessageBox::question(this, QStringLiteral("Подтверждение"), QStringLiteral("Изменения не сохранятся"),
                              QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok)
        reject();
}
