/*
 * Lists the deformation profiles of a position and, with showCheckColumn on, puts a check box
 * before each. headerLabels and makeRow extend the base row by the same leading column, so both
 * must follow the same flag. A tick changed by the user reaches the itemChanged handler, which
 * records unticked ids in m_untickedByUser; makeRow reads that set when rows are built again.
 * checkedProfiles goes back from the ticked boxes to the profile pointers stored in them.
 */
#include "maps/deformation/DeformationProfileListWidget.h"

#include "projects/DeformationProfile.h"
#include "projects/Position.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>

DeformationProfileClass* profileFromVariant(const QVariant& value)
{
    return pointerFromVariant<DeformationProfileClass>(value);
}

DeformationProfileListWidget::DeformationProfileListWidget(QWidget* parent)
    : StoredProfileListWidget(QStringLiteral("DeformationProfileListWidgetClass"), QSize(483, 220),
                              QStringLiteral("DeformationProfileListWidget"), parent)
{
    // The handler is connected after start(), so item changes made while start() runs cannot alter
    // the set of unticked ids.
    start();
    connect(model(), &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        // A changed name also arrives as itemChanged; this test keeps items without a box out of
        // the set.
        if (!item->isCheckable())
            return;
        const int id = item->data(Qt::UserRole).toInt();
        if (item->checkState() == Qt::Checked)
            m_untickedByUser.remove(id);
        else
            m_untickedByUser.insert(id);
    });
}

QVector<StoredProfileListWidget::ProfileRow> DeformationProfileListWidget::profileRows(const Position& position) const
{
    return rowsOf(position.deformationProfiles);
}

StoredProfileRecord* DeformationProfileListWidget::profileIn(const QVariant& pointer) const
{
    return profileFromVariant(pointer);
}

void DeformationProfileListWidget::renameFailed(QStandardItem* item, const QVariant& pointer, const QString& oldName,
                                                const QString& error)
{
    QMessageBox::warning(this, QStringLiteral("Внимание"),
                         QStringLiteral("Не удалось переименовать профиль:\n%1").arg(error));
    profileFromVariant(pointer)->name = oldName;
    // Without the block, setText would make the model report itemChanged again, as if the name had
    // been edited once more.
    const QSignalBlocker quiet(model());
    item->setText(oldName);
}

QStringList DeformationProfileListWidget::headerLabels() const
{
    QStringList headers = StoredProfileListWidget::headerLabels();
    if (showCheckColumn)
        headers.prepend(QStringLiteral("Выбор"));
    return headers;
}

QList<QStandardItem*> DeformationProfileListWidget::makeRow(const ProfileRow& profile) const
{
    QList<QStandardItem*> row = StoredProfileListWidget::makeRow(profile);
    if (showCheckColumn) {
        auto* check = new QStandardItem;
        check->setCheckable(true);
        // A profile is ticked unless its id is in the set: with 7 in it, profile 7 starts unticked
        // and a newly listed profile 8 ticked.
        check->setCheckState(m_untickedByUser.contains(profile.id) ? Qt::Unchecked : Qt::Checked);
        check->setEditable(false);
        check->setTextAlignment(Qt::AlignCenter);
        // The id serves the itemChanged handler, the pointer under the next role serves
        // checkedProfiles.
        check->setData(profile.id, Qt::UserRole);
        check->setData(profile.pointer, Qt::UserRole + 1);
        row.prepend(check);
    }
    return row;
}

void DeformationProfileListWidget::adjustColumns()
{
    if (!showCheckColumn) {
        StoredProfileListWidget::adjustColumns();
        return;
    }
    // Sections 0 to 2 are set up below and must exist.
    if (model()->columnCount() < 3)
        return;
    QHeaderView* header = table()->horizontalHeader();
    // The mode for the whole header comes first, since it would overwrite the modes of single
    // sections set before it.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    // The style's minimum would widen the check column beyond its 35 pixels.
    header->setMinimumSectionSize(std::min(header->minimumSectionSize(), 35));
    header->resizeSection(0, 35);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    QHeaderView* rows = table()->verticalHeader();
    rows->setMinimumSectionSize(std::min(rows->minimumSectionSize(), 20));
    rows->setDefaultSectionSize(20);
}

QList<DeformationProfileClass*> DeformationProfileListWidget::checkedProfiles() const
{
    QList<DeformationProfileClass*> checked;
    if (!showCheckColumn)
        return checked;
    for (int r = 0; r < model()->rowCount(); ++r) {
        QStandardItem* item = model()->item(r, 0);
        if (item && item->checkState() == Qt::Checked)
            if (DeformationProfileClass* p = profileFromVariant(item->data(Qt::UserRole + 1)))
                checked << p;
    }
    return checked;
}
