/*
 * Lets the user replace a thermometric well's layers with those of a geology well nearby. The
 * caller sets the coordinates and the ground elevation, then calls findNearbyWells, which collects
 * the wells within the radius and fills the list. The button's slot checks that a copy is possible
 * and confirmed, and copyLayersFromWell then loads the chosen well's layers into the base editor.
 * The statements here only select; the copied layers go to the base through setLayers.
 */
#include "kinds/ts/TSLayerEditorDialog.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "measures/FieldNumber.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <limits>

// Infinity marks a coordinate not given yet, which findNearbyWells tests before it asks the
// database.
TSLayerEditorDialog::TSLayerEditorDialog(QWidget* parent)
    : BaseLayerEditorDialog(parent),
      x(std::numeric_limits<double>::infinity()),
      y(std::numeric_limits<double>::infinity()),
      groundElevation(std::numeric_limits<double>::infinity()),
      wellCombo(new QComboBox(this)),
      copyBtn(new QPushButton(QStringLiteral("Скопировать из ИГС"), this))
{
    wellCombo->setObjectName(QStringLiteral("NearbyWellCombo"));
    copyBtn->setObjectName(QStringLiteral("InsertFromNearestWellBtn"));
    wellCombo->setMinimumWidth(300);
    wellCombo->view()->setMinimumWidth(280);
    // The captions carry name, distance and height difference, so the popup must not cut them
    // short.
    wellCombo->view()->setTextElideMode(Qt::ElideNone);
    // The layout is found by its object name; without one of that name the two widgets stay
    // children of the dialog but are not placed in a layout.
    if (auto* top = findChild<QHBoxLayout*>(QStringLiteral("topLayout"))) {
        top->insertWidget(2, wellCombo);
        // Inserted second at the same index, the button pushes the list one place on and stands
        // before it.
        top->insertWidget(2, copyBtn);
    }
    connect(copyBtn, &QPushButton::clicked, this, &TSLayerEditorDialog::InsertFromNearestWellBtn_clicked);
}

TSLayerEditorDialog::~TSLayerEditorDialog() = default;

QString TSLayerEditorDialog::tableName() const
{
    return QStringLiteral("ts_geology_layers");
}

// The two are switched together, because the slot reads the list's enabled state as the sign that
// there is something to copy.
void TSLayerEditorDialog::setCopyEnabled(bool enabled)
{
    wellCombo->setEnabled(enabled);
    copyBtn->setEnabled(enabled);
}

bool TSLayerEditorDialog::findNearbyWells()
{
    if (!std::isfinite(x) || !std::isfinite(y)) {
        setCopyEnabled(false);
        return false;
    }
    nearbyWells.clear();
    // count(layer_id) skips the NULLs of the left join, so a well without layers counts 0 and the
    // outer condition drops it. The loop below reads the columns by position, so the order of the
    // select matters.
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("select element_id, element_name, x, y,z, position_id from (select count(layer_id) as "
                       "layers_count, element_id, element_name, x, y,z, position_id from igs_elements left join "
                       "igs_geology_layers using (element_id) group by element_id) as well where layers_count > 0 "));
    if (!r.tuplesOk() || r.rows() == 0) {
        setCopyEnabled(false);
        return false;
    }
    for (int row = 0; row < r.rows(); ++row) {
        NearbyWell well;
        well.element_id = r.toInt(row, 0);
        well.element_name = r.text(row, 1);
        // A well without stored coordinates is near nothing; without an
        // elevation its height difference is not known.
        const double wx = r.toDouble(row, 2, kMissingNumber);
        const double wy = r.toDouble(row, 3, kMissingNumber);
        const double wz = r.toDouble(row, 4, kMissingNumber);
        well.distance = std::sqrt((x - wx) * (x - wx) + (y - wy) * (y - wy));
        well.dZ = groundElevation - wz;
        // The limit is strict: offsets of 120 and 160 m give a distance of 200, which the default
        // radius leaves out. A distance that is not a number fails the test as well.
        if (well.distance < searchRadius)
            nearbyWells.append(well);
    }
    // Wells at equal distances keep the order in which the query gave them.
    std::stable_sort(nearbyWells.begin(), nearbyWells.end(),
                     [](const NearbyWell& a, const NearbyWell& b) { return a.distance < b.distance; });
    // True means that the query gave wells with layers, not that one is near: with none inside the
    // radius the list is empty and fillWellList disables the controls.
    fillWellList();
    return true;
}

void TSLayerEditorDialog::fillWellList()
{
    wellCombo->clear();
    // The three texts go into one arg call, so a "%2" inside a well's name is not taken for a
    // placeholder. The element id travels as the item's data, which the slot reads back for the
    // copy.
    for (const NearbyWell& well : qAsConst(nearbyWells))
        wellCombo->addItem(QStringLiteral("%1 на расстоянии %2 м. dZ - %3 м.")
                               .arg(well.element_name, QString::number(well.distance, 'f', 0),
                                    fieldNumberText(well.dZ, 2)),
                           well.element_id);
    wellCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setCopyEnabled(wellCombo->count() > 0);
}

void TSLayerEditorDialog::InsertFromNearestWellBtn_clicked()
{
    if (elementId() <= 0) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Не установлен element_id термоскважины"));
        return;
    }
    if (!wellCombo->isEnabled()) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Не из чего выбирать"));
        return;
    }
    // With no layers yet there is nothing to lose and no question is asked; an answer other than
    // Yes leaves the layers as they are.
    if (!layers().isEmpty() &&
        QMessageBox::question(this, QStringLiteral("Подтверждение"),
                              QStringLiteral("Данное действие сотрет текущие слои.\n Продолжить?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    copyLayersFromWell(wellCombo->currentData().toInt());
}

// Replaces the whole layer list without asking; the confirmation is in the slot, so another caller
// must see to it. A failed query or a well without layers returns before setLayers and keeps the
// current ones.
void TSLayerEditorDialog::copyLayersFromWell(int igsElementId)
{
    PGconn* conn = projectContext().connection();
    // The left join keeps a layer whose ege_id is not in the catalogue, with the catalogue's
    // columns NULL. geologyLayerFromRow reads the row from column 0, so the select's order must
    // suit it.
    const sql::Result r = sql::execParams(conn,
        QStringLiteral("SELECT igl.depth_from, igl.depth_to, igl.ege_id, igl.description, gec.code as ege_code, "
                       "gec.name as ege_name, gec.hatch_pattern_name, gec.hatch_scale, gec.color_hex FROM "
                       "igs_geology_layers igl LEFT JOIN geology_ege_catalog gec ON igl.ege_id = gec.ege_id WHERE "
                       "igl.element_id = $1 ORDER BY igl.depth_from"),
        {igsElementId});
    if (!r.tuplesOk()) {
        QMessageBox::critical(this, QStringLiteral("Ошибка БД"), r.error());
        return;
    }
    if (r.rows() == 0) {
        QMessageBox::information(this, QStringLiteral("Результат"), QStringLiteral("У выбранной скважины нет слоёв"));
        return;
    }
    QVector<GeologyLayer> copied;
    copied.reserve(r.rows());
    for (int row = 0; row < r.rows(); ++row) {
        GeologyLayer layer = geologyLayerFromRow(r, row, 0);
        // The copy must belong to the well being edited: it takes this well's id and, with -1, no
        // id of a stored layer.
        layer.layer_id = -1;
        layer.element_id = elementId();
        copied.append(layer);
    }
    setLayers(copied);
    refreshTable();
    QMessageBox::information(this, QStringLiteral("Успех"),
                             QStringLiteral("Слои успешно вставлены из геологической скважины (%1 слоёв)").arg(r.rows()));
}
