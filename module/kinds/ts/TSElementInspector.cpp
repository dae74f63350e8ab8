/*
 * Shows one ts_elements row on the inspector page and writes the edited fields back. loadElement
 * keeps the unrounded numbers in m_stored and the other fields with the row version in m_read;
 * applyChanges reads the fields against them and hands the result to writeRow. After a successful
 * write m_stored takes over the typed values, so the next apply starts from the new state. When
 * the row was changed meanwhile, the page is loaded again instead.
 */
#include "kinds/ts/TSElementInspector.h"

#include "core/FormReadRefusal.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "elements/InspectedElement.h"
#include "measures/SaveFailure.h"
#include "measures/FieldNumber.h"
#include "ui_TSElementInspector.h"

namespace {

// findData gives -1 for a value that is not listed, which leaves the combo with no selection
// rather than with the previous well's entry.
void selectData(QComboBox* combo, const QVariant& data)
{
    combo->setCurrentIndex(combo->findData(data));
}

} // namespace

TSElementInspector::TSElementInspector() : ui(new Ui::TSElementInspectorClass)
{
    ui->setupUi(this);
    setupRow({ui->element_id, ui->Name, ui->TypeCombo, ui->StateCombo, ui->PositionCombo, ui->CoordX, ui->CoordY,
              ui->CoordZ, ui->HeightGround},
             QStringLiteral("ts_types"), ui->ApplyBtn);
    setupMeasures(ui->MeasTable, ui->MeasDetailBTN,
                  QStringLiteral("select meas_ts_id from ts_meas where element_id=$1 order by date"),
                  QStringLiteral("ts_elements"));
}

// The unique_ptr can delete the Ui class only where it is complete, as it is here.
TSElementInspector::~TSElementInspector() = default;

bool TSElementInspector::loadElement(int id)
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::execParams(conn,
        QStringLiteral("select type_id, element_name, state_id, position_id, x,y,z,h, depth_proj, depth, row_version "
                       "from ts_elements where element_id=$1"),
        {id});
    // Refused, the page shows nothing of the well editable and cannot write it, and says why.
    if (!keepRowRead(QStringLiteral("Данные термоскважины"), rowsReadOf(conn, r)))
        return false;
    m_elementId = id;
    ui->element_id->setText(QString::number(id));
    // Without a row the numbers load as 0, whereas a NULL in a found row loads as kMissingNumber
    // and shows empty.
    const bool row = r.rows() > 0;
    selectData(ui->TypeCombo, row ? r.text(0, 0) : QString());
    m_read = StoredElementFields{};
    if (row) {
        // The column numbers follow the select list: the shared fields start at 0, the depths are
        // 8 and 9, the version is 10. A column inserted into the query shifts them.
        m_read.read(r, 0);
        m_read.version = r.text(0, 10).toLongLong();
    }
    ui->Name->setText(m_read.name);
    selectData(ui->StateCombo, row ? r.text(0, 2) : QString());
    selectData(ui->PositionCombo, row ? r.toInt(0, 3) : -1);
    // A number not stored (NULL) shows empty and, left so, stays unstored.
    QLineEdit* coords[] = {ui->CoordX, ui->CoordY, ui->CoordZ, ui->HeightGround};
    for (int i = 0; i < 4; ++i) {
        m_stored[i] = row ? r.toDouble(0, 4 + i, kMissingNumber) : 0.0;
        coords[i]->setText(fieldNumberText(m_stored[i], 3));
    }
    m_stored[4] = row ? r.toDouble(0, 8, kMissingNumber) : 0.0;
    m_stored[5] = row ? r.toDouble(0, 9, kMissingNumber) : 0.0;
    ui->ProjectDepth->setText(fieldNumberText(m_stored[4], 2));
    ui->Depth->setText(fieldNumberText(m_stored[5], 2));
    loadMeasures();
    return true;
}

// The text the field was shown with is rebuilt from m_stored, so decimals must match the number
// used in loadElement. A stored 12.34567 is shown as 12.346; left so, it is recognised as
// untouched and stays 12.34567.
bool TSElementInspector::readField(const QLineEdit* edit, int stored, int decimals, FieldNumber* value)
{
    return readFieldNumberOrWarn(this, edit, fieldNumberText(m_stored[stored], decimals), m_stored[stored], value);
}

bool TSElementInspector::applyChanges()
{
    if (rowRefusedSaying() || m_elementId < 0)
        return false;
    const int elementId = ui->element_id->text().toInt();
    if (!inspectedElementWritable(this, blockId, {QStringLiteral("ts_elements"), elementId}))
        return false;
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

    QVector<ElementField> depths;
    if (writeDepths && designDepth.typed)
        depths.append({QStringLiteral("depth_proj"), designDepth.sql(2)});
    if (writeDepths && depth.typed)
        depths.append({QStringLiteral("depth"), depth.sql(2)});
    const auto refused = [this](const QString& error) { refuseSave(this, error); };
    const Reports reports{refused, refused,
                          [refused] { refused(QStringLiteral("Не удалось изменить блок элемента в чертеже")); }};
    const Outcome outcome = writeRow(QStringLiteral("ts_elements"), elementId,
                                     {rowAsLeft(), x, y, z, h, depths}, reports);
    if (outcome == Outcome::ChangedMeanwhile)
        loadElement(elementId);  // the stored row, for the user to make the change again over it
    if (outcome != Outcome::Written)
        return false;
    // The order matches the indexes of m_stored. The last two entries count only under
    // writeDepths, since otherwise the depth fields were not read at all.
    const FieldNumber* written[] = {&x, &y, &z, &h, &designDepth, &depth};
    for (int i = 0; i < 6; ++i)
        if (written[i]->typed && (i < 4 || writeDepths))
            m_stored[i] = written[i]->value;
    return true;
}

void TSElementInspector::deleteMeasure()
{
    if (deleteTsMeasure(this, currentMeasureId()))
        loadMeasures();
}
