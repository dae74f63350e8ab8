/*
 * A dialog that shows one stored well and writes the user's changes back. loadElement reads the
 * well's row, its geology and its layers, and keeps them in m_stored, m_geology and m_layers. The
 * first two are also the baseline: applyChanges compares the fields with them, writes the
 * differences in one transaction and moves the baseline forward after the commit. Layers take
 * another path: a separate editor changes them, and the passport reads them back from the
 * database. refreshLayerTable redraws the column from m_layers, m_stored and m_scale, so it must
 * follow a change to one of these.
 */
#include "kinds/geology/IGSElementPassport.h"

#include "core/DateTypedWhole.h"
#include "core/ProjectContext.h"
#include "core/RefusedRead.h"
#include "core/Sql.h"
#include "elements/ElementFieldsWrite.h"
#include "elements/SqlTransaction.h"
#include "kinds/geology/BaseLayerEditorDialog.h"
#include "kinds/geology/GeologyLayerStorage.h"
#include "kinds/geology/IGSElementInspector.h"
#include "kinds/geology/IGSLayerEditorDialog.h"
#include "kinds/geology/IGSLayerHatchDelegate.h"
#include "kinds/geology/StoredComboValue.h"
#include "measures/ElementViewHelpers.h"
#include "measures/FieldNumber.h"
#include "measures/SaveFailure.h"
#include "core/MeasureNumber.h"
#include "measures/PassportPieces.h"
#include "ui_IGSElementPassport.h"
#include "core/WholeTexts.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <cmath>

// A 5 m layer at 1:100 gives 5 * 28.346 = 141.7, cut to 141 pixels; at 1:200 it gives 70. A layer
// of 0.3 m at 1:100 comes to 8 and is raised to 10, so thin layers are no longer true to scale.
// The scale must not be zero, as it is a divisor.
int igsLayerRowHeight(double thickness, double scale)
{
    // 1000 / scale turns metres of ground into millimetres on the drawing, and 2.8346 is 72 /
    // 25.4, the pixels in one millimetre.
    const double factor = 1000.0 / scale * 2.834645669291339;
    const double height = std::trunc(thickness * factor);
    return height < 10 ? 10 : int(height);
}

IGSElementPassport::IGSElementPassport(QWidget* parent) : QDialog(parent), ui(new Ui::IGSElementPassportClass)
{
    ui->setupUi(this);
    for (QLineEdit* edit : {ui->XText, ui->YText, ui->ZText, ui->HeightText}) {
        // The validators have no parent and QLineEdit does not own the one it is given, so
        // m_validators keeps them for the destructor to delete.
        auto* validator = new QRegularExpressionValidator(projectContext().numberPattern(), nullptr);
        m_validators << validator;
        edit->setValidator(validator);
    }
    projectContext().fillStatesCombo(ui->StateCombo);
    // Lists the server refused would pass for a project without types or
    // positions: the passport says so and closes, nothing written.
    const RowsRead<ReadDone> lists =
        readInTurn({[this] { return readPositionsCombo(ui->PositionCombo); },
                    [this] { return readPassportTypesCombo(ui->TypeCombo, QStringLiteral("igs_types")); }});
    // The constructor runs on after a refusal, so the connections and the table model exist in
    // both cases.
    if (!lists)
        closeRefusedDialog(this, QStringLiteral("Списки типов и позиций не прочитаны из базы данных: %1. Окно паспорта "
                                                "закрыто, ничего не изменено.")
                                     .arg(lists.why()));
    ui->ScaleCombo->addItem(QStringLiteral("1:100"), 100.0);
    ui->ScaleCombo->addItem(QStringLiteral("1:200"), 200.0);
    // Set by hand to match the first item: the combo is connected further down, so the index
    // change raised while the items are added does not reach onScaleChanged.
    m_scale = 100.0;
    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ApplyBtn, &QPushButton::clicked, this, [this] { applyChanges(); });
    connect(ui->LayerEditorBtn, &QPushButton::clicked, this, &IGSElementPassport::editLayers);
    connect(ui->ScaleCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &IGSElementPassport::onScaleChanged);
    setUpDateEditor(ui->DrillingDate);
    // dateChanged also fires when code sets the date. Connecting after setUpDateEditor keeps its
    // setup out of the flag, and loadElement clears the flag once it has filled the field.
    connect(ui->DrillingDate, &QDateEdit::dateChanged, this, [this] { m_dateTouched = true; });
    m_model = new QStandardItemModel(this);
    QTableView* table = ui->LayersTable;
    table->setModel(m_model);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setStretchLastSection(false);
    table->verticalHeader()->hide();
    // Row heights carry the drawing scale, so the header must keep the heights that
    // refreshLayerTable sets and not fit them to the text.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setMinimumSectionSize(1);  // thin layers stay 10 pixels high
}

IGSElementPassport::~IGSElementPassport()
{
    // The edits are children of the dialog and live until the base destructor runs, so they let go
    // of the validators before those are deleted here.
    for (QLineEdit* edit : {ui->XText, ui->YText, ui->ZText, ui->HeightText})
        edit->setValidator(nullptr);
    qDeleteAll(m_validators);
}

// Used for the first load and again by applyChanges when the row was changed meanwhile. A well
// without a row returns true and leaves fields and members as they were; in a new passport
// m_elementId is then still -1, on which editLayers and applyChanges return at once.
bool IGSElementPassport::loadElement(int elementId)
{
    const sql::Result r = sql::execParams(
        projectContext().connection(),
        QStringLiteral("select element_id, type_id, element_name, state_id, position_id, x,y,z,h, row_version "
                       "from igs_elements where element_id=$1"),
        {elementId});
    if (!r.tuplesOk())
        return closeRefused(RowsRead<ReadDone>::refusedBy(projectContext().connection(), r));
    if (r.rows() < 1)
        return true;
    // Geology and layers are read before anything is shown: a passport shows
    // a well whole or not at all.
    const int id = r.toInt(0, 0);
    // Filled as locals, so a refusal of either read leaves the members as they were. A well
    // without a geology row keeps the defaults of a new record: no date and an infinite level.
    IGSGeology geology;
    const RowsRead<ReadDone> geologyRead = geology.read(projectContext().connection(), id);
    if (!geologyRead)
        return closeRefused(geologyRead);
    QVector<GeologyLayer> layers;
    const RowsRead<ReadDone> layersRead = readGeologyLayers(
        projectContext().connection(), QStringLiteral("igs_geology_layers"), id, &layers);
    if (!layersRead)
        return closeRefused(layersRead);
    m_geology = geology;
    m_layers = layers;
    m_elementId = id;
    ui->ID_Label->setText(QString::number(m_elementId));
    // A coordinate not stored (NULL) shows empty and, left so, stays unstored.
    m_stored.read(r, 1, -1);
    // Column 9 is row_version. applyChanges passes it to writeElementFields, whose
    // ChangedMeanwhile outcome leads back to this method.
    m_stored.version = r.text(0, 9).toLongLong();
    selectStoredValue(ui->TypeCombo, m_stored.typeId);
    ui->ElementName->setText(m_stored.name);
    selectStoredValue(ui->StateCombo, m_stored.stateId);
    selectStoredValue(ui->PositionCombo, m_stored.positionId);
    // The decimals, 3 for x and y and 4 for z and h, must equal those in applyChanges, which
    // builds the same texts again to tell an untouched field from an edited one.
    ui->XText->setText(fieldNumberText(m_stored.x, 3));
    ui->YText->setText(fieldNumberText(m_stored.y, 3));
    ui->ZText->setText(fieldNumberText(m_stored.z, 4));
    ui->HeightText->setText(fieldNumberText(m_stored.h, 4));
    setWindowTitle(QStringLiteral("Паспорт геологической скважины: %1").arg(m_stored.name));
    if (!m_geology.description.isEmpty())
        ui->Description->setPlainText(m_geology.description);
    if (m_geology.drillingDate.isValid())
        ui->DrillingDate->setDate(m_geology.drillingDate);
    if (m_geology.hasLevel())
        ui->GroundWaterLevel->setText(IGSGeology::levelText(m_geology.groundWaterLevel));
    m_dateTouched = false;  // what loading showed is no user's change
    refreshLayerTable();
    return true;
}

// Returns false in every case, so that loadElement can return its result directly. A passport
// already on screen, as in the reload from applyChanges, is also rejected here.
bool IGSElementPassport::closeRefused(const RowsRead<ReadDone>& read)
{
    closeRefusedDialog(this, QStringLiteral("Данные скважины не прочитаны из базы данных: %1. Окно паспорта закрыто, "
                                            "ничего не изменено.")
                                 .arg(read.why()));
    if (isVisible())
        reject();
    return false;
}

void IGSElementPassport::refreshLayerTable()
{
    if (!m_model)
        return;
    // Headings and hatch delegate are set up on the first call. Later calls empty the model with
    // setRowCount(0), which keeps the columns and their headings, so no second delegate is made.
    if (m_model->columnCount() == 0) {
        m_model->setHorizontalHeaderLabels({QStringLiteral("Номер ИГЭ"), QStringLiteral("Гл. от,\nм"),
                                            QStringLiteral("Гл. до,\nм"), QStringLiteral("Мощность,\nм"),
                                            QStringLiteral("Абс. отм.\nподошвы\nслоя, м"),
                                            QStringLiteral("Описание грунтов"), QStringLiteral("Лит. колонка")});
        ui->LayersTable->setItemDelegateForColumn(
            6, new IGSLayerHatchDelegate(this, BaseLayerEditorDialog::patternFolder()));
    }
    m_model->setRowCount(0);
    auto cell = [](const QString& text, bool centred) {
        auto* item = new QStandardItem(text);
        if (centred)
            item->setTextAlignment(Qt::AlignCenter);
        item->setBackground(Qt::white);
        item->setForeground(Qt::black);
        return item;
    };
    // An elevation under a ground not stored is not known: empty.
    auto fixed = [](double v) { return fieldNumberText(v, 2); };
    for (int i = 0; i < m_layers.size(); ++i) {
        const GeologyLayer& l = m_layers[i];
        QString description = l.ege_name;
        if (!l.description.isEmpty())
            description += QStringLiteral(", ") + l.description;
        QStandardItem* hatch = cell(QString(), false);
        // The hatch cell has no text. Its pattern name, scale and colour go into UserRole + 1 to +
        // 3 of column 6, the column that was given the hatch delegate.
        hatch->setData(l.hatch_pattern_name, Qt::UserRole + 1);
        hatch->setData(l.hatch_scale, Qt::UserRole + 2);
        hatch->setData(l.color_hex, Qt::UserRole + 3);
        // Whatever rests on the lower depth is left empty when that depth is missing: the depth
        // itself, the thickness and the elevation of the layer's bottom. Thickness needs the upper
        // depth as well, so it is tested for both.
        auto bottom = [&](double v) { return l.depth_to_missing ? QString() : fixed(v); };
        const QString top = l.depth_from_missing ? QString() : fixed(l.depth_from);
        const QString thickness = l.depth_from_missing ? QString() : bottom(l.thickness());
        // The order of the cells must match the headings above. The elevation is z less h less the
        // lower depth: with z 120, h 0.5 and a depth of 3 the cell shows 116.50.
        m_model->appendRow({cell(l.ege_code, true), cell(top, true), cell(bottom(l.depth_to), true),
                            cell(thickness, true), cell(bottom(m_stored.z - m_stored.h - l.depth_to), true),
                            cell(description, false), hatch});
    }
    // Heights are set once the rows exist, as row i belongs to layer i. A layer with a missing
    // depth counts as thickness 0 and gets the minimum of 10 pixels.
    for (int i = 0; i < m_layers.size(); ++i)
        ui->LayersTable->setRowHeight(
            i, igsLayerRowHeight(m_layers[i].depth_to_missing || m_layers[i].depth_from_missing ? 0.0
                                                                                                : m_layers[i].thickness(),
                                 m_scale));
    ui->LayersTable->resizeColumnsToContents();
    // Must follow resizeColumnsToContents, which would size this textless column by its heading
    // and contents.
    ui->LayersTable->setColumnWidth(6, 100);
}

// The item data holds the number behind "1:100" or "1:200". The table is rebuilt for the new row
// heights: a 2 m layer goes from 56 pixels to 28.
void IGSElementPassport::onScaleChanged(int index)
{
    m_scale = ui->ScaleCombo->itemData(index).toDouble();
    refreshLayerTable();
}

void IGSElementPassport::editLayers()
{
    if (m_elementId < 1)
        return;
    auto* editor = new IGSLayerEditorDialog(this);
    // The editor must know the well before it can load the layers, and load them before it can
    // show them.
    editor->setElementId(m_elementId);
    editor->loadLayers();
    editor->refreshTable();
    if (editor->exec() == QDialog::Accepted) {
        // The layers as saved; the fields keep what the user typed.
        QVector<GeologyLayer> layers;
        // Read into a local list, so a refusal leaves the layers shown before in place.
        const RowsRead<ReadDone> read =
            readGeologyLayers(projectContext().connection(), QStringLiteral("igs_geology_layers"), m_elementId, &layers);
        if (read) {
            m_layers = layers;
            refreshLayerTable();
        } else {
            warnRefusedRead(this, QStringLiteral("Слои скважины не прочитаны заново из базы данных: %1. Показаны слои "
                                                 "до изменения.")
                                      .arg(read.why()));
        }
    }
    // Deleted by hand, as its parent would otherwise keep it until the passport itself is
    // destroyed.
    delete editor;
}

// The well's own id is left out of the search, so keeping its present name is no clash. A refused
// query comes back as a refusal and not as false, which would read as a free name.
RowsRead<bool> IGSElementPassport::readNameTaken(const QString& name, int positionId) const
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = positionId < 1
        ? sql::execParams(conn, QStringLiteral("select element_id from igs_elements where element_name=$1 and element_id!=$2"),
                          {name, m_elementId})
        : sql::execParams(conn,
                          QStringLiteral("select element_id from igs_elements where element_name=$1 and position_id=$2 "
                                         "and element_id!=$3"),
                          {name, positionId, m_elementId});
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(conn, r);
    return r.rows() > 0;
}

// `shown` is the text loading put into the field and `loaded` the unrounded number behind it; the
// dialog is passed as the parent for the warning.
bool IGSElementPassport::readNumber(const QLineEdit* edit, const QString& shown, double loaded, FieldNumber* value)
{
    return readFieldNumberOrWarn(this, edit, shown, loaded, value);
}

// Input is checked before the transaction opens, so a return on bad input has nothing to undo.
bool IGSElementPassport::applyChanges()
{
    if (m_elementId < 1)
        return false;
    const QString name = ui->ElementName->text().trimmed();
    if (name.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Внимание"), QStringLiteral("Название скважины не может быть пустым"),
                             QMessageBox::Ok);
        return false;
    }
    // This check comes before the write and does not replace the one there: writeElementFields can
    // still answer NameTaken, which is handled below.
    const RowsRead<bool> taken = readNameTaken(name, m_stored.positionId);
    if (!taken) {
        showRefusedRead(this, nameCheckRefusedText(taken.why()));
        return false;
    }
    if (*taken) {
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Скважина с таким названием уже существует в данной позиции"), QMessageBox::Ok);
        return false;
    }
    const QString typeId = ui->TypeCombo->currentData().toString();
    const QString stateId = ui->StateCombo->currentData().toString();
    const int positionId = ui->PositionCombo->currentData().toInt();
    FieldNumber x, y, z, h;
    // The chain stops at the first field that cannot be read, so the user gets one warning at a
    // time.
    if (!readNumber(ui->XText, fieldNumberText(m_stored.x, 3), m_stored.x, &x)
        || !readNumber(ui->YText, fieldNumberText(m_stored.y, 3), m_stored.y, &y)
        || !readNumber(ui->ZText, fieldNumberText(m_stored.z, 4), m_stored.z, &z)
        || !readNumber(ui->HeightText, fieldNumberText(m_stored.h, 4), m_stored.h, &h))
        return false;
    // A working copy takes the edits. m_geology must stay as read until the commit, because
    // geology.write finds the changed columns by comparing the two.
    IGSGeology geology = m_geology;
    geology.description = ui->Description->toPlainText();
    // The date edit shows a date even for a well without one: only a date the user set is stored.
    if (m_dateTouched)
        geology.drillingDate = ui->DrillingDate->date();
    if (!geology.takeLevelField(ui->GroundWaterLevel->text())) {
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Неверное числовое значение: %1").arg(ui->GroundWaterLevel->text()));
        return false;
    }

    PGconn* conn = projectContext().connection();
    // The well's row and its geology row share this transaction. The commit comes after both
    // writes, so a refused geology write returns with the well's row uncommitted too.
    SqlTransaction transaction(conn);
    ElementFieldChanges changes;
    // The same snapshot of the fields serves the comparison here and the new baseline after the
    // commit.
    const ShownElementFields now{typeId, name, stateId, positionId};
    addShownFieldChanges(&changes, m_stored, now, x, y, z, h);
    const ElementFieldsWrite write =
        writeElementFields(conn, ElementKey{QStringLiteral("igs_elements"), m_elementId}, m_stored.version, m_stored.name,
                           changes.fields());
    if (!write.written()) {
        // Rolled back before a message box waits for the user, so the transaction does not stay
        // open meanwhile and the reload below runs outside it.
        transaction.rollback();
        if (write.outcome != ElementFieldsWrite::ChangedMeanwhile)
            return refuseSave(this, write.outcome == ElementFieldsWrite::NameTaken ? write.message : write.refusal());
        // The passport shows what is stored now, for the user to make the change again over it.
        QMessageBox::warning(this, QStringLiteral("Внимание"), write.message);
        // Replaces what the user typed with the stored values and takes over their row version;
        // without it the next Apply would send the outdated version again.
        loadElement(m_elementId);
        return false;
    }
    QString error;
    if (!geology.write(conn, m_elementId, m_geology, &error))
        return refuseSave(this, error);
    if (!transaction.commit())
        return refuseSave(this, transaction.refusal().words);
    // Taken over after the commit, together with the row id and the cleared levelTyped that write
    // left in the copy. Done earlier, a failed commit would make the next Apply miss these
    // changes.
    m_geology = geology;
    // The new row version must be kept as well, or the next Apply would send the one from before
    // this write.
    m_stored.keepWritten(now, x, y, z, h, write.version);
    // Inspector pages show what was stored, so that their own apply does not write older values back.
    forEachInspectorPage([](QWidget* widget) {
        // The open pages may belong to other kinds of objects, hence the cast. Each geology page
        // reloads its own well, whether or not it is the one just written.
        if (auto* page = dynamic_cast<IGSElementInspector*>(widget))
            page->loadElement(page->elementId());
    });
    QMessageBox::information(this, QStringLiteral("Успех"), QStringLiteral("Данные сохранены"), QMessageBox::Ok);
    return true;
}
