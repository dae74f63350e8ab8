#include "maps/deformation/DeformationProfileListWidget.h"

#include "core/PositionDocuments.h"
#include "core/ProjectContext.h"
#include "maps/deformation/DeformationProfile.h"
#include "projects/Position.h"

#include <QAction>
#include <QGridLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>

DeformationProfileClass* profileFromVariant(const QVariant& value)
{
    const int type = qMetaTypeId<DeformationProfileClass*>();
    if (!value.isValid())
        return nullptr;
    if (value.userType() == type)
        return value.value<DeformationProfileClass*>();
    QVariant copy = value;
    return copy.convert(type) ? copy.value<DeformationProfileClass*>() : nullptr;
}

DeformationProfileListWidget::DeformationProfileListWidget(QWidget* parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DeformationProfileListWidgetClass"));
    resize(483, 220);
    setWindowTitle(QStringLiteral("DeformationProfileListWidget"));
    m_layout = new QGridLayout(this);
    m_layout->setObjectName(QStringLiteral("gridLayout"));
    m_layout->setSpacing(6);
    m_layout->setContentsMargins(11, 11, 11, 11);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("profTable"));
    m_layout->addWidget(m_table, 0, 0);

    m_positionId = projectContext().currentPositionId();
    m_position = new Position(m_positionId);
    m_model = new QStandardItemModel(m_table);
    m_table->setModel(m_model);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_deleteAction = new QAction(QStringLiteral("Удалить"), nullptr);
    m_drawAction = new QAction(QStringLiteral("Вывести"), nullptr);
    connect(m_deleteAction, &QAction::triggered, this, &DeformationProfileListWidget::deleteCurrentProfile);
    connect(m_drawAction, &QAction::triggered, this, &DeformationProfileListWidget::drawCurrentProfile);
    reloadProfiles();
    adjustColumns();
    connect(m_model, &QStandardItemModel::itemChanged, this, &DeformationProfileListWidget::onItemChanged);
    connect(m_table, &QWidget::customContextMenuRequested, this, &DeformationProfileListWidget::showContextMenu);
}

DeformationProfileListWidget::~DeformationProfileListWidget()
{
    delete m_position;
    delete m_deleteAction;
    delete m_drawAction;
}

void DeformationProfileListWidget::setPosition(int positionId)
{
    m_positionId = positionId;
    delete m_position;
    m_position = new Position(positionId);
    reloadProfiles();
}

void DeformationProfileListWidget::reloadProfiles()
{
    if (!m_model)
        return;
    m_model->clear();
    if (!m_position || m_position->deformationProfiles.isEmpty())
        return;
    QStringList headers;
    if (showCheckColumn)
        headers << QStringLiteral("Выбор");
    headers << QStringLiteral("Имя") << QStringLiteral("Элементы");
    m_model->setHorizontalHeaderLabels(headers);
    for (DeformationProfileClass* profile : m_position->deformationProfiles) {
        const QVariant pointer = QVariant::fromValue(profile);
        QList<QStandardItem*> row;
        if (showCheckColumn) {
            auto* check = new QStandardItem;
            check->setCheckable(true);
            check->setCheckState(Qt::Checked);
            check->setEditable(false);
            check->setTextAlignment(Qt::AlignCenter);
            check->setData(profile->profile_id, Qt::UserRole);
            check->setData(pointer, Qt::UserRole + 1);
            row << check;
        }
        auto* name = new QStandardItem(profile->name);
        name->setData(profile->profile_id, Qt::UserRole);
        name->setData(pointer, Qt::UserRole + 1);
        row << name;
        QStringList names;
        for (const DeformationProfilePoint& p : profile->points)
            names << p.name;
        auto* elements = new QStandardItem(names.join(QLatin1Char(',')));
        elements->setEditable(false);
        row << elements;
        m_model->appendRow(row);
    }
}

void DeformationProfileListWidget::adjustColumns()
{
    QHeaderView* header = m_table->horizontalHeader();
    if (showCheckColumn) {
        if (m_model->columnCount() < 3)
            return;
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setSectionResizeMode(0, QHeaderView::Fixed);
        // The style's minimum would widen the check column beyond its 35 pixels.
        header->setMinimumSectionSize(std::min(header->minimumSectionSize(), 35));
        header->resizeSection(0, 35);
        header->setSectionResizeMode(1, QHeaderView::Stretch);
        header->setSectionResizeMode(2, QHeaderView::Stretch);
    } else {
        header->setDefaultAlignment(Qt::Alignment(int(Qt::AlignCenter) | int(Qt::TextWordWrap)));
        header->setSectionResizeMode(QHeaderView::Stretch);
    }
    m_table->verticalHeader()->setMinimumSectionSize(std::min(m_table->verticalHeader()->minimumSectionSize(), 20));
    m_table->verticalHeader()->setDefaultSectionSize(20);
}

QList<DeformationProfileClass*> DeformationProfileListWidget::checkedProfiles() const
{
    QList<DeformationProfileClass*> checked;
    if (!showCheckColumn)
        return checked;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStandardItem* item = m_model->item(r, 0);
        if (item && item->checkState() == Qt::Checked)
            if (DeformationProfileClass* p = profileFromVariant(item->data(Qt::UserRole + 1)))
                checked << p;
    }
    return checked;
}

void DeformationProfileListWidget::onItemChanged(QStandardItem* item)
{
    if (item->isCheckable())
        return;
    DeformationProfileClass* profile = profileFromVariant(item->data(Qt::UserRole + 1));
    if (!profile)
        return;
    const QString oldName = profile->name;
    profile->name = item->text();
    const bool saved = profile->existsInPosition() ? profile->update() : profile->insert();
    if (!saved) {
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Не удалось переименовать профиль:\n%1").arg(profile->lastError()));
        profile->name = oldName;
        const QSignalBlocker quiet(m_model);
        item->setText(oldName);
        return;
    }
    emit NameChanged(item->index().row(), profile->name);
}

void DeformationProfileListWidget::showContextMenu(const QPoint& at)
{
    QMenu menu(this);
    menu.addAction(m_drawAction);
    menu.addAction(m_deleteAction);
    menu.exec(m_table->mapToGlobal(at));
}

DeformationProfileClass* DeformationProfileListWidget::profileOfCurrentRow() const
{
    const QModelIndex current = m_table->currentIndex();
    if (!current.isValid())
        return nullptr;
    QStandardItem* item = m_model->item(current.row(), 0);
    return item ? profileFromVariant(item->data(Qt::UserRole + 1)) : nullptr;
}

void DeformationProfileListWidget::deleteCurrentProfile()
{
    DeformationProfileClass* profile = profileOfCurrentRow();
    if (!profile)
        return;
    const auto answer = QMessageBox::question(this, QStringLiteral("Внимание"),
                                              QStringLiteral("Удалить профиль %1 ?").arg(profile->name),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer != QMessageBox::Yes)
        return;
    profile->remove();
    setPosition(m_positionId);
    reloadProfiles();
    adjustColumns();
    emit DeleteRequested();
}

void DeformationProfileListWidget::drawCurrentProfile()
{
    if (DeformationProfileClass* profile = profileOfCurrentRow())
        profile->drawPolyline(currentLayerName());
}
