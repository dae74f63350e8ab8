#include "kinds/geology/IGSElementInspector.h"
#include "core/DateTypedWhole.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "elements/InspectedElement.h"
#include "hostqt/qwinwidget.h"
#include "kinds/geology/IGSElementPassport.h"
#include "kinds/geology/StoredComboValue.h"
#include "measures/ElementViewHelpers.h"
#include "measures/FieldNumber.h"
#include "measures/SaveFailure.h"
#include "core/MeasureNumber.h"
#include "nrxhostgate/mainwnd.h"
#include "ui_IGSElementInspector.h"

#include <QMessageBox>
#include <cmath>

IGSElementInspector::IGSElementInspector() : ui(new Ui::IGSElementInspectorClass)
{
    ui->setupUi(this);
    // The page shows no height.
    setupRow({ui->element_id, ui->Name, ui->TypeCombo, ui->StateCombo, ui->PositionCombo, ui->CoordX, ui->CoordY,
              ui->CoordZ, nullptr},
             QStringLiteral("igs_types"), ui->ApplyBtn);
    connect(ui->ColumnBTN, &QPushButton::clicked, this, &IGSElementInspector::openPassport);
}

IGSElementInspector::~IGSElementInspector() = default;

bool IGSElementInspector::loadElement(int elementId)
{
    // A well gone from the database leaves the page empty.
    if (!showStoredRow(QStringLiteral("Данные скважины"), QStringLiteral("igs_elements"), elementId, selectStoredValue))
        return false;
    if (m_geologyRead.keep(this, readGeology())) {
        // Every field shows the stored value (empty when not set), also when the page is loaded again.
        ui->Description->setPlainText(m_geology.description);
        ui->DrillingDate->setText(IGSGeology::dateText(m_geology.drillingDate));
        ui->GroundWaterLevel->setText(IGSGeology::levelText(m_geology.groundWaterLevel));
    }
    return true;
}

RowsRead<ReadDone> IGSElementInspector::readGeology()
{
    return m_geology.read(projectContext().connection(), m_elementId);
}

bool IGSElementInspector::applyChanges()
{
    if (rowRefusedSaying() || m_elementId < 1 || m_geologyRead.refusedSaying(this))
        return false;  // no well loaded, or its geology unread
    const int elementId = m_elementId;
    // Only a block of the geology kind draws this well: another kind's block carrying the same
    // id draws that kind's element, and nothing is written through it.
    if (!inspectedElementWritable(this, blockId, {QStringLiteral("igs_elements"), elementId}))
        return false;
    FieldNumber x, y, z;
    if (!readShownNumber(ui->CoordX, m_read.x, &x) || !readShownNumber(ui->CoordY, m_read.y, &y) ||
        !readShownNumber(ui->CoordZ, m_read.z, &z))
        return false;
    // A field emptied clears what it shows, as in the passport; a date that
    // is no day of the calendar keeps the stored one and says so.
    IGSGeology geology = m_geology;
    geology.description = ui->Description->toPlainText();
    if (!geology.takeDateField(ui->DrillingDate->text())) {
        QMessageBox::warning(this, QStringLiteral("Внимание"), refusedTypedDateText(ui->DrillingDate->text()));
        return false;
    }
    if (!geology.takeLevelField(ui->GroundWaterLevel->text())) {
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Неверное числовое значение: %1").arg(ui->GroundWaterLevel->text()));
        return false;
    }

    const auto refused = [this](const QString& error) { refuseSave(this, error); };
    const Reports reports{refused, refused, [this] {
                              QMessageBox::critical(this, QStringLiteral("Ошибка базы данных"),
                                                    QStringLiteral("Не удалось изменить блок элемента в чертеже"));
                          }};
    // The geology row goes with the element's row.
    const auto writeGeology = [this, &geology, elementId](PGconn* conn) {
        m_error.clear();
        return geology.write(conn, elementId, m_geology, &m_error) || refuseSave(this, m_error);
    };
    // The page shows no height: it stays as stored.
    const FieldNumber h{m_read.h, false};
    const Outcome outcome = writeRow(QStringLiteral("igs_elements"), elementId,
                                     {rowAsLeft(), x, y, z, h}, reports, writeGeology);
    if (outcome == Outcome::ChangedMeanwhile)
        loadElement(elementId);  // the stored row, for the user to make the change again over it
    if (outcome != Outcome::Written)
        return false;
    m_geology = geology;
    return true;
}

void IGSElementInspector::openPassport()
{
    if (m_elementId < 1)
        return;
    QWinWidget wrapper(ndsw_ncadMainWnd());
    auto* passport = new IGSElementPassport(&wrapper);
    passport->loadElement(m_elementId);
    wrapper.showCentered();
    passport->exec();
    delete passport;
}
