#include "kinds/dm/DMElementInspector.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "elements/InspectedElement.h"
#include "ui_DMElementInspector.h"

#include <QMessageBox>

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
    setupMeasures(ui->MeasTable, ui->MeasDetailBTN,
                  QStringLiteral("select meas_dm_id from dm_meas where element_id=$1 order by date"),
                  QStringLiteral("dm_elements"));
    connect(ui->ApplyBtn, &QPushButton::clicked, this, [this] { applyChanges(); });
}

DMElementInspector::~DMElementInspector() = default;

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

bool DMElementInspector::readNumber(const QLineEdit* edit, double loaded, FieldNumber* value)
{
    return readFieldNumberOrWarn(this, edit, shown(loaded), loaded, value);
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

    const auto refused = [](const QString& error) {
        hostPrint(QStringLiteral("Ошибка записи в базу данных:\n%1").arg(error));
    };
    const Reports reports{[this](const QString& error) {
                              QMessageBox::warning(this, QStringLiteral("Внимание"),
                                                   QStringLiteral("Ошибка записи в базу данных:\n%1").arg(error));
                          },
                          refused, [refused] { refused(QStringLiteral("блок элемента не записан в чертеж")); }};
    const Outcome outcome =
        writeRow(QStringLiteral("dm_elements"), elementId, {{typeId, name, stateId, positionId}, x, y, z, h}, reports);
    if (outcome == Outcome::ChangedMeanwhile)
        loadElement(elementId);  // the stored row, for the user to make the change again over it
    if (outcome != Outcome::Written)
        return false;
    m_x = x.value;
    m_y = y.value;
    m_z = z.value;
    m_h = h.value;
    return true;
}

void DMElementInspector::deleteMeasure()
{
    if (deleteCurrentMeasure(this, ui->MeasTable, measuresModel(), QStringLiteral("delete from dm_meas where meas_dm_id=%1")))
        loadMeasures();
}
