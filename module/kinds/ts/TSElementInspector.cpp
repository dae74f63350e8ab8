#include "kinds/ts/TSElementInspector.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "core/TextNumbers.h"
#include "elements/InspectedElement.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementKinds.h"
#include "elements/ElementFieldsWrite.h"
#include "elements/SqlTransaction.h"
#include "kinds/ts/TSElementPassport.h"
#include "kinds/ts/TSMeasure.h"
#include "kinds/ts/TSMeasureEditDialog.h"
#include "measures/ElementViewHelpers.h"
#include "measures/InspectedBlock.h"
#include "measures/MeasureListActions.h"
#include "measures/SaveFailure.h"
#include "measures/FieldNumber.h"
#include "ui_TSElementInspector.h"

#include <QMenu>
#include <QMessageBox>
#include <QStandardItemModel>

namespace {

void selectData(QComboBox* combo, const QVariant& data)
{
    combo->setCurrentIndex(combo->findData(data));
}

} // namespace

TSElementInspector::TSElementInspector() : ui(new Ui::TSElementInspectorClass)
{
    ui->setupUi(this);
    fillInspectorCombos(ui->StateCombo, ui->TypeCombo, ui->PositionCombo, QStringLiteral("ts_types"));
    m_menu = makeMeasureListMenu(this, [this] { editMeasure(); }, [this] { deleteMeasure(); });
    m_model = new QStandardItemModel(this);
    setMeasuresTableHeader(ui->MeasTable, m_model);
    ui->MeasTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->ApplyBtn, &QPushButton::clicked, this, [this] { applyChanges(); });
    connect(ui->MeasDetailBTN, &QPushButton::clicked, this, &TSElementInspector::openPassport);
    connect(ui->MeasTable, &QWidget::customContextMenuRequested, this, &TSElementInspector::showMeasureMenu);
}

TSElementInspector::~TSElementInspector()
{
    ui->MeasTable->setModel(nullptr);
    qDeleteAll(m_measures);
}

bool TSElementInspector::loadElement(int id)
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::execParams(conn,
        QStringLiteral("select type_id, element_name, state_id, position_id, x,y,z,h, depth_proj, depth, row_version "
                       "from ts_elements where element_id=$1"),
        {id});
    if (!r.tuplesOk())
        return false;
    m_elementId = id;
    ui->element_id->setText(QString::number(id));
    const bool row = r.rows() > 0;
    selectData(ui->TypeCombo, row ? r.text(0, 0) : QString());
    m_read = row ? ShownElementFields{r.text(0, 0), r.text(0, 1), r.text(0, 2), r.toInt(0, 3)} : ShownElementFields{};
    m_version = row ? r.text(0, 10).toLongLong() : -1;
    ui->Name->setText(m_read.name);
    selectData(ui->StateCombo, row ? r.text(0, 2) : QString());
    selectData(ui->PositionCombo, row ? r.toInt(0, 3) : -1);
    QLineEdit* coords[] = {ui->CoordX, ui->CoordY, ui->CoordZ, ui->HeightGround};
    for (int i = 0; i < 4; ++i) {
        m_stored[i] = row ? realOrZero(r.text(0, 4 + i)) : 0.0;
        coords[i]->setText(QString::number(m_stored[i], 'f', 3));
    }
    m_stored[4] = row ? realOrZero(r.text(0, 8)) : 0.0;
    m_stored[5] = row ? realOrZero(r.text(0, 9)) : 0.0;
    ui->ProjectDepth->setText(QString::number(m_stored[4], 'f', 2));
    ui->Depth->setText(QString::number(m_stored[5], 'f', 2));
    loadMeasures();
    return true;
}

bool TSElementInspector::loadMeasures()
{
    const sql::Result r = sql::execParams(projectContext().connection(),
        QStringLiteral("select meas_ts_id from ts_meas where element_id=$1 order by date"), {m_elementId});
    if (!r.tuplesOk())
        return false;
    qDeleteAll(m_measures);
    m_measures.clear();
    m_model->setRowCount(0);
    // One read of the lookup lists for all rows instead of one per measurement.
    MeasureLookupSet lookups;
    lookups.load(QStringLiteral("ts_elements"), projectContext().currentPositionId(), true);
    for (int i = 0; i < r.rows(); ++i) {
        auto* m = new TSMeasure(lookups);
        if (m->load(r.toInt(i, 0)) != 0) {
            delete m;
            continue;
        }
        m_model->appendRow(makeMeasureRowItems(m));
        m_measures.append(m);
    }
    return true;
}

bool TSElementInspector::readField(const QLineEdit* edit, int stored, int decimals, FieldNumber* value)
{
    if (readFieldNumber(edit->text(), QString::number(m_stored[stored], 'f', decimals), m_stored[stored], value))
        return true;
    QMessageBox::warning(this, QStringLiteral("Внимание"),
                         QStringLiteral("Неверное числовое значение: %1").arg(edit->text()));
    return false;
}

bool TSElementInspector::applyChanges()
{
    if (m_elementId < 0)
        return false;
    const int elementId = ui->element_id->text().toInt();
    if (!inspectedElementWritable(this, blockId, elementId))
        return false;
    const QString name = ui->Name->text().trimmed();
    const QString typeId = ui->TypeCombo->currentData().toString();
    const QString stateId = ui->StateCombo->currentData().toString();
    const int positionId = ui->PositionCombo->currentData().toInt();
    // Fields left as shown keep the stored values unrounded.
    FieldNumber x, y, z, h;
    if (!readField(ui->CoordX, 0, 3, &x) ||
        !readField(ui->CoordY, 1, 3, &y) ||
        !readField(ui->CoordZ, 2, 3, &z) ||
        !readField(ui->HeightGround, 3, 3, &h))
        return false;
    // The depths are written when both fields hold a number; an empty one
    // leaves both as they are.
    FieldNumber designDepth, depth;
    const bool writeDepths = !ui->ProjectDepth->text().trimmed().isEmpty() && !ui->Depth->text().trimmed().isEmpty();
    if (writeDepths && (!readField(ui->ProjectDepth, 4, 2, &designDepth) || !readField(ui->Depth, 5, 2, &depth)))
        return false;

    PGconn* conn = projectContext().connection();
    ElementRecord changed = record;
    if (name != record.attributes.value(QStringLiteral("name"))) {
        // The stored name (the passport may have renamed the well) is the well's own, not a taken one.
        QString error;
        if (name != m_read.name
            && !nameFreeFor(this, QStringLiteral("select element_name from ts_elements "), name, &error))
            return error.isEmpty() ? false : refuseSave(this, error);
        changed.setAttribute(QStringLiteral("name"), name);
    }
    changed.x = x.value;
    changed.y = y.value;
    changed.z = z.value;
    changed.setState(stateId);

    // The row and the drawing land together: a drawing that cannot take the
    // change undoes the row.
    SqlTransaction transaction(conn);
    ElementFieldChanges changes;
    addShownFieldChanges(&changes, m_read, {typeId, name, stateId, positionId}, x, y, z, h);
    if (writeDepths && designDepth.typed)
        changes.set(QStringLiteral("depth_proj"), designDepth.sql(2));
    if (writeDepths && depth.typed)
        changes.set(QStringLiteral("depth"), depth.sql(2));
    const ElementFieldsWrite write =
        writeElementFields(conn, QStringLiteral("ts_elements"), elementId, m_version, m_read.name, changes.fields());
    if (!write.written()) {
        transaction.rollback();
        if (write.outcome != ElementFieldsWrite::ChangedMeanwhile)
            return refuseSave(this, write.outcome == ElementFieldsWrite::NameTaken ? write.message : write.row.error());
        // The page shows what is stored now, for the user to make the change again over it.
        QMessageBox::warning(this, QStringLiteral("Внимание"), write.message);
        loadElement(elementId);
        return false;
    }
    changed.rowVersion = write.version;
    const QString ownCode =
        changed.kind >= 0 && changed.kind < ElementKindCount ? QString::fromWCharArray(kindCodes[changed.kind]) : QString();
    NcDbObjectId newBlock;
    if (!redrawInspectedElement(blockId, changed, typeId, ownCode, elementId, &newBlock)) {
        refuseSave(this, QStringLiteral("Не удалось изменить блок элемента в чертеже"));
        return false;
    }
    if (!transaction.commit()) {
        refuseSave(this, QString::fromUtf8(PQerrorMessage(conn)).trimmed());
        return false;
    }
    record = changed;
    blockId = newBlock;
    m_read = {typeId, name, stateId, positionId};
    m_version = write.version;
    const FieldNumber* written[] = {&x, &y, &z, &h, &designDepth, &depth};
    for (int i = 0; i < 6; ++i)
        if (written[i]->typed && (i < 4 || writeDepths))
            m_stored[i] = written[i]->value;
    return true;
}

int TSElementInspector::currentMeasureId() const
{
    return currentRowMeasureId(ui->MeasTable, m_model);
}

void TSElementInspector::openPassport()
{
    runPassportOverHost<TSElementPassport>(ui->element_id->text().toInt());
    loadMeasures();
}

void TSElementInspector::editMeasure()
{
    if (editCurrentMeasureOverHost<TSMeasureEditDialog>(ui->MeasTable, m_model))
        loadMeasures();
}

void TSElementInspector::deleteMeasure()
{
    if (deleteTsMeasure(this, currentMeasureId()))
        loadMeasures();
}

void TSElementInspector::showMeasureMenu(const QPoint& point)
{
    execMenuAt(m_menu, ui->MeasTable, point);
}
