#include "kinds/rp/RPElementInspector.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "elements/InspectedElement.h"
#include "elements/ElementBlocks.h"
#include "elements/ElementKinds.h"
#include "hostqt/qwinwidget.h"
#include "kinds/rp/RPElementPassport.h"
#include "kinds/rp/RPMeasure.h"
#include "kinds/rp/RPMeasureEditDialog.h"
#include "measures/ElementViewHelpers.h"
#include "measures/MeasureListActions.h"
#include "measures/FieldNumber.h"
#include "nrxhostgate/mainwnd.h"
#include "ui_RPElementInspector.h"

#include <QMenu>
#include <QMessageBox>
#include <QStandardItemModel>

namespace {

void selectData(QComboBox* combo, const QVariant& value)
{
    combo->setCurrentIndex(combo->findData(value));
}

} // namespace

RPElementInspector::RPElementInspector() : ui(new Ui::RPElementInspectorClass)
{
    ui->setupUi(this);
    fillInspectorCombos(ui->StateCombo, ui->TypeCombo, ui->PositionCombo, QStringLiteral("rp_types"));

    m_menu = makeMeasureListMenu(this, [this] { editMeasure(); }, [this] { deleteMeasure(); });
    m_model = new QStandardItemModel(this);
    setMeasuresTableHeader(ui->MeasTable, m_model);

    connect(ui->ApplyBtn, &QPushButton::clicked, this, &RPElementInspector::apply);
    connect(ui->MeasDetailBTN, &QPushButton::clicked, this, &RPElementInspector::openPassport);
    connect(ui->MeasTable, &QWidget::customContextMenuRequested, this, &RPElementInspector::showMeasureMenu);
}

RPElementInspector::~RPElementInspector()
{
    qDeleteAll(m_records);
}

bool RPElementInspector::loadElement(int elementId)
{
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("select type_id, element_name, state_id, position_id, x,y,z,h from rp_elements where element_id=%1")
            .arg(elementId));
    if (!r.tuplesOk())
        return false;
    m_elementId = elementId;
    ui->element_id->setText(QString::number(elementId));
    const bool row = r.rows() > 0;
    selectData(ui->TypeCombo, row ? r.text(0, 0) : QString());
    selectData(ui->StateCombo, row ? r.text(0, 2) : QString());
    selectData(ui->PositionCombo, row ? QVariant(r.toInt(0, 3)) : QVariant());
    ui->Name->setText(row ? r.text(0, 1) : QString());
    for (int i = 0; i < 4; ++i)
        showNumber(i, row ? r.toDouble(0, 4 + i) : 0);
    loadMeasures();
    return true;
}

bool RPElementInspector::loadMeasures()
{
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("select meas_rp_id from rp_meas where element_id=%1 order by date").arg(m_elementId));
    if (!r.tuplesOk())
        return false;
    qDeleteAll(m_records);
    m_records.clear();
    m_model->removeRows(0, m_model->rowCount());
    for (int i = 0; i < r.rows(); ++i) {
        auto* record = new RPMeasure;
        if (record->load(r.toInt(i, 0)) != 0) {
            delete record;
            continue;
        }
        m_model->appendRow(makeMeasureRowItems(record));
        m_records << record;
    }
    return true;
}

void RPElementInspector::warn(const QString& text)
{
    QMessageBox::warning(this, QStringLiteral("Внимание"), text);
}

bool RPElementInspector::apply()
{
    const int elementId = ui->element_id->text().toInt();
    if (!inspectedElementWritable(this, blockId, elementId))
        return false;
    const QString name = ui->Name->text().trimmed();
    const QString typeId = ui->TypeCombo->currentData().toString();
    const QString stateId = ui->StateCombo->currentData().toString();
    const int positionId = ui->PositionCombo->currentData().toInt();

    FieldNumber numbers[4];
    for (int i = 0; i < 4; ++i) {
        if (!readFieldNumber(numberEdit(i)->text(), m_shown[i], m_loaded[i], &numbers[i])) {
            warn(QStringLiteral("Неверное числовое значение: %1").arg(numberEdit(i)->text()));
            return false;
        }
        // A typed value is stored with four decimals, and the block goes where the row says.
        if (numbers[i].typed)
            numbers[i].value = QString::number(numbers[i].value, 'f', 4).toDouble();
    }
    const double x = numbers[0].value, y = numbers[1].value, z = numbers[2].value;

    PGconn* conn = projectContext().connection();
    const bool renamed = name != elementRecord.attributes.value(QStringLiteral("name"));
    if (renamed) {
        const sql::Result names = sql::exec(conn, QStringLiteral("select element_name from rp_elements "));
        if (!names.tuplesOk()) {
            warn(QStringLiteral("Не удалось проверить имя:\n%1").arg(names.error()));
            return false;
        }
        for (int i = 0; i < names.rows(); ++i) {
            if (names.text(i, 0) == name) {
                warn(QStringLiteral("Изменяемое имя уже есть в базе"));
                return false;
            }
        }
    }

    // The record as the block will be: prepared in full before anything is written.
    ElementRecord next = elementRecord;
    const bool kindChanges = typeId != kindCode(next.kind);
    if (kindChanges) {
        const int kind = kindIndexOfCode(typeId);
        const bool rpKind = kind == kindIndexOfCode(QStringLiteral("rp_gl")) || kind == kindIndexOfCode(QStringLiteral("rp_gr")) ||
                            kind == kindIndexOfCode(QStringLiteral("rp_st")) || kind == kindIndexOfCode(QStringLiteral("rp_vr"));
        bool known = kind != NoElementKind && rpKind && next.changeKind(kind);
        // The new kind's definition is loaded into the drawing as insertion does.
        if (known && !hasBlockDefinition(next.blockName)) {
            ensureElementBlockDefs();
            known = hasBlockDefinition(next.blockName);
        }
        if (!known) {
            warn(QStringLiteral("Неизвестный тип элемента: %1").arg(ui->TypeCombo->currentText()));
            return false;
        }
    }
    if (renamed)
        next.setAttribute(QStringLiteral("name"), name);
    next.x = x;
    next.y = y;
    next.z = z;
    next.setState(stateId);

    const sql::Result written = sql::execParams(conn,
        QStringLiteral("update rp_elements set(type_id, element_name, state_id,position_id, x, y, z, h) = "
                       "($1, $2, $3, %1, %2, %3, %4,%5) where element_id = %6")
            .arg(positionId)
            .arg(numbers[0].sql(), numbers[1].sql(), numbers[2].sql(), numbers[3].sql())
            .arg(elementId),
        {typeId, name, stateId});
    if (!written.commandOk()) {
        warn(QStringLiteral("Элемент %1 не обновлен:\n%2").arg(name, written.error()));
        return false;
    }
    for (int i = 0; i < 4; ++i)
        showNumber(i, numbers[i].value);

    if (!kindChanges) {
        updateElementBlock(blockId, next);
    } else {
        replaceElementBlock(blockId, next);
        blockId = findElementBlock(next.blockName, QStringLiteral("element_id"), QString::number(elementId));
    }
    elementRecord = next;
    return true;
}

QLineEdit* RPElementInspector::numberEdit(int i) const
{
    QLineEdit* const edits[4] = {ui->CoordX, ui->CoordY, ui->CoordZ, ui->HeightGround};
    return edits[i];
}

void RPElementInspector::showNumber(int i, double value)
{
    m_loaded[i] = value;
    m_shown[i] = QString::number(value, 'f', 3);
    numberEdit(i)->setText(m_shown[i]);
}

int RPElementInspector::currentMeasureId() const
{
    return currentRowMeasureId(ui->MeasTable, m_model);
}

void RPElementInspector::showMeasureMenu(const QPoint& pos)
{
    execMenuAt(m_menu, ui->MeasTable, pos);
}

void RPElementInspector::editMeasure()
{
    if (editCurrentMeasureOverHost<RPMeasureEditDialog>(ui->MeasTable, m_model))
        loadMeasures();
}

void RPElementInspector::deleteMeasure()
{
    if (deleteCurrentMeasure(this, ui->MeasTable, m_model, QStringLiteral("delete from rp_meas where meas_rp_id=%1")))
        loadMeasures();
}

void RPElementInspector::openPassport()
{
    runPassportOverHost<RPElementPassport>(ui->element_id->text().toInt());
    loadMeasures();
}
