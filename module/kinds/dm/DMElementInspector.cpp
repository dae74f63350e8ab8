/*
 * Binds the form's widgets to the shared inspector page and gives it this kind's table names and
 * queries. Applying a change passes three checks before the write: the row was read, the element
 * is writable and the number fields are accepted. The outcome of the write then decides whether
 * the row is loaded again.
 */
#include "kinds/dm/DMElementInspector.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "elements/InspectedElement.h"
#include "ui_DMElementInspector.h"

#include <QMessageBox>

DMElementInspector::DMElementInspector() : ui(new Ui::DMElementInspectorClass)
{
    ui->setupUi(this);
    setupRow({ui->element_id, ui->Name, ui->TypeCombo, ui->StateCombo, ui->PositionCombo, ui->CoordX, ui->CoordY,
              ui->CoordZ, ui->HeightGround},
             QStringLiteral("dm_types"), ui->ApplyBtn);
    setupMeasures(ui->MeasTable, ui->MeasDetailBTN,
                  QStringLiteral("select meas_dm_id from dm_meas where element_id=$1 order by date"),
                  QStringLiteral("dm_elements"));
}

DMElementInspector::~DMElementInspector() = default;

bool DMElementInspector::loadElement(int elementId)
{
    if (!showStoredRow(QStringLiteral("Данные марки"), QStringLiteral("dm_elements"), elementId))
        return false;
    // Measurements are loaded only once the mark's row is shown, so a refused or missing row ends
    // the load before them.
    loadMeasures();
    return true;
}

bool DMElementInspector::applyChanges()
{
    if (rowRefusedSaying())
        return false;
    const int elementId = ui->element_id->text().toInt();
    if (!inspectedElementWritable(this, blockId, {QStringLiteral("dm_elements"), elementId}))
        return false;
    FieldNumber x, y, z, h;
    // Each field is read together with the value loaded for it, and the chain stops at the first
    // one refused, so a partly read set of numbers never reaches writeRow.
    if (!readShownNumber(ui->CoordX, m_read.x, &x) || !readShownNumber(ui->CoordY, m_read.y, &y) ||
        !readShownNumber(ui->CoordZ, m_read.z, &z) || !readShownNumber(ui->HeightGround, m_read.h, &h))
        return false;

    const auto refused = [](const QString& error) {
        hostPrint(QStringLiteral("Ошибка записи в базу данных:\n%1").arg(error));
    };
    // The first report opens a message box; the other two go to the host's output, the last with a
    // fixed text saying that the drawing's block was not written.
    const Reports reports{[this](const QString& error) {
                              QMessageBox::warning(this, QStringLiteral("Внимание"),
                                                   QStringLiteral("Ошибка записи в базу данных:\n%1").arg(error));
                          },
                          refused, [refused] { refused(QStringLiteral("блок элемента не записан в чертеж")); }};
    const Outcome outcome =
        writeRow(QStringLiteral("dm_elements"), elementId, {rowAsLeft(), x, y, z, h}, reports);
    if (outcome == Outcome::ChangedMeanwhile)
        loadElement(elementId);  // the stored row, for the user to make the change again over it
    return outcome == Outcome::Written;
}

void DMElementInspector::deleteMeasure()
{
    if (deleteCurrentMeasure(this, ui->MeasTable, measuresModel(), QStringLiteral("delete from dm_meas where meas_dm_id=%1")))
        loadMeasures();
}
