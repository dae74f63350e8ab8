#include "kinds/dm/DMElementInspector.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "elements/InspectedElement.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementFieldsWrite.h"
#include "elements/SqlTransaction.h"
#include "kinds/dm/DMElementPassport.h"
#include "kinds/dm/DMMeasure.h"
#include "kinds/dm/DMMeasureEditDialog.h"
#include "measures/ElementViewHelpers.h"
#include "measures/InspectedBlock.h"
#include "measures/MeasureListActions.h"
#include "measures/FieldNumber.h"
#include "ui_DMElementInspector.h"

#include <QMenu>
#include <QMessageBox>
#include <QStandardItemModel>

namespace {

QString shown(double value)
{
    return QString::number(value, 'f', 3);
}

void selectData(QComboBox* combo, const QVariant& data)
{
    combo->setCurrentIndex(combo->findData(data));
}

} // namespace

DMElementInspector::DMElementInspector() : ui(new Ui::DMElementInspectorClass)
{
    ui->setupUi(this);
    fillInspectorCombos(ui->StateCombo, ui->TypeCombo, ui->PositionCombo, QStringLiteral("dm_types"));
    createMeasureMenu();
    m_model = new QStandardItemModel(this);
    setMeasuresTableHeader(ui->MeasTable, m_model);
    connect(ui->ApplyBtn, &QPushButton::clicked, this, [this] { applyChanges(); });
    connect(ui->MeasDetailBTN, &QPushButton::clicked, this, &DMElementInspector::openPassport);
    connect(ui->MeasTable, &QWidget::customContextMenuRequested, this, &DMElementInspector::showMeasureMenu);
}

DMElementInspector::~DMElementInspector()
{
    delete m_menu;
    ui->MeasTable->setModel(nullptr);
    delete m_model;
    qDeleteAll(m_measures);
    m_measures.clear();
}

void DMElementInspector::createMeasureMenu()
{
    m_menu = makeMeasureListMenu(this, [this] { editMeasure(); }, [this] { deleteMeasure(); });
}

bool DMElementInspector::loadElement(int elementId)
{
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("select type_id, element_name, state_id, position_id, x,y,z,h, row_version from dm_elements "
                       "where element_id=%1")
            .arg(elementId));
    if (!r.tuplesOk() || r.rows() < 1)
        return false;
    m_elementId = elementId;
    ui->element_id->setText(QString::number(elementId));
    selectData(ui->TypeCombo, r.text(0, 0));
    selectData(ui->StateCombo, r.text(0, 2));
    selectData(ui->PositionCombo, r.toInt(0, 3));
    m_read = {r.text(0, 0), r.text(0, 1), r.text(0, 2), r.toInt(0, 3)};
    m_version = r.text(0, 8).toLongLong();
    ui->Name->setText(m_read.name);
    m_x = r.toDouble(0, 4);
    m_y = r.toDouble(0, 5);
    m_z = r.toDouble(0, 6);
    m_h = r.toDouble(0, 7);
    ui->CoordX->setText(shown(m_x));
    ui->CoordY->setText(shown(m_y));
    ui->CoordZ->setText(shown(m_z));
    ui->HeightGround->setText(shown(m_h));
    loadMeasures();
    return true;
}

bool DMElementInspector::loadMeasures()
{
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("select meas_dm_id from dm_meas where element_id=%1 order by date").arg(m_elementId));
    if (!r.tuplesOk())
        return false;
    qDeleteAll(m_measures);
    m_measures.clear();
    m_model->setRowCount(0);
    // One read of the lookup lists for all rows instead of one per measurement.
    MeasureLookupSet lookups;
    lookups.load(QStringLiteral("dm_elements"), projectContext().currentPositionId(), true);
    for (int i = 0; i < r.rows(); ++i) {
        auto* m = new DMMeasure(lookups);
        if (m->load(r.toInt(i, 0)) != 0) {
            delete m;
            continue;
        }
        m_model->appendRow(makeMeasureRowItems(m));
        m_measures.append(m);
    }
    return true;
}

bool DMElementInspector::readNumber(const QLineEdit* edit, double loaded, FieldNumber* value)
{
    if (readFieldNumber(edit->text(), shown(loaded), loaded, value))
        return true;
    QMessageBox::warning(this, QStringLiteral("Внимание"),
                         QStringLiteral("Неверное числовое значение: %1").arg(edit->text()));
    return false;
}

bool DMElementInspector::applyChanges()
{
    const int elementId = ui->element_id->text().toInt();
    if (!inspectedElementWritable(this, blockId, elementId))
        return false;
    const QString name = ui->Name->text().trimmed();
    const QString typeId = ui->TypeCombo->currentData().toString();
    const QString stateId = ui->StateCombo->currentData().toString();
    const int positionId = ui->PositionCombo->currentData().toInt();
    FieldNumber x, y, z, h;
    if (!readNumber(ui->CoordX, m_x, &x) || !readNumber(ui->CoordY, m_y, &y) || !readNumber(ui->CoordZ, m_z, &z) ||
        !readNumber(ui->HeightGround, m_h, &h))
        return false;

    PGconn* conn = projectContext().connection();
    ElementRecord changed = record;
    if (name != record.attributes.value(QStringLiteral("name"))) {
        // The stored name (the passport may have renamed the mark) is the mark's own, not a taken one.
        QString error;
        if (name != m_read.name && !nameFreeFor(this, QStringLiteral("select element_name from dm_elements "), name, &error)) {
            if (!error.isEmpty())
                QMessageBox::warning(this, QStringLiteral("Внимание"),
                                     QStringLiteral("Ошибка записи в базу данных:\n%1").arg(error));
            return false;
        }
        changed.setAttribute(QStringLiteral("name"), name);
    }
    changed.x = x.value;
    changed.y = y.value;
    changed.z = z.value;
    changed.setState(stateId);

    // The row first, the drawing only when the row was written; a drawing
    // that cannot take the change undoes the row.
    SqlTransaction transaction(conn);
    ElementFieldChanges changes;
    addShownFieldChanges(&changes, m_read, {typeId, name, stateId, positionId}, x, y, z, h);
    const ElementFieldsWrite write =
        writeElementFields(conn, QStringLiteral("dm_elements"), elementId, m_version, m_read.name, changes.fields());
    if (!write.written()) {
        transaction.rollback();
        if (write.outcome != ElementFieldsWrite::ChangedMeanwhile) {
            hostPrint(QStringLiteral("Ошибка записи в базу данных:\n%1")
                          .arg(write.outcome == ElementFieldsWrite::NameTaken ? write.message : write.row.error()));
            return false;
        }
        // The page shows what is stored now, for the user to make the change again over it.
        QMessageBox::warning(this, QStringLiteral("Внимание"), write.message);
        loadElement(elementId);
        return false;
    }
    changed.rowVersion = write.version;
    NcDbObjectId newBlock;
    const bool drawn = redrawInspectedElement(
        blockId, changed, typeId, QString::fromStdWString(kindCodes[changed.kind < ElementKindCount ? changed.kind : 1]),
        elementId, &newBlock);
    if (!drawn || !transaction.commit()) {
        hostPrint(QStringLiteral("Ошибка записи в базу данных:\n%1")
                      .arg(drawn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed()
                                 : QStringLiteral("блок элемента не записан в чертеж")));
        return false;
    }
    record = changed;
    blockId = newBlock;
    m_read = {typeId, name, stateId, positionId};
    m_version = write.version;
    m_x = x.value;
    m_y = y.value;
    m_z = z.value;
    m_h = h.value;
    return true;
}

int DMElementInspector::currentMeasureId() const
{
    return currentRowMeasureId(ui->MeasTable, m_model);
}

void DMElementInspector::openPassport()
{
    runPassportOverHost<DMElementPassport>(ui->element_id->text().toInt());
    loadMeasures();
}

void DMElementInspector::editMeasure()
{
    if (editCurrentMeasureOverHost<DMMeasureEditDialog>(ui->MeasTable, m_model))
        loadMeasures();
}

void DMElementInspector::deleteMeasure()
{
    if (deleteCurrentMeasure(this, ui->MeasTable, m_model, QStringLiteral("delete from dm_meas where meas_dm_id=%1")))
        loadMeasures();
}

void DMElementInspector::showMeasureMenu(const QPoint& point)
{
    execMenuAt(m_menu, ui->MeasTable, point);
}
