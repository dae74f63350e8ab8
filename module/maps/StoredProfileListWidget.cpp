/*
 * Shows a position's stored profiles in a table where one can be renamed, drawn or deleted. The
 * constructor only lays out the widget; start must follow to read the current position, create the
 * model and connect the signals. Each name item carries its profile's id and pointer as item data,
 * and every action finds its record through that pointer. Changing the position or deleting a
 * profile rereads the position and rebuilds the rows.
 */
#include "maps/StoredProfileListWidget.h"

#include "core/PositionDocuments.h"
#include "core/ProjectContext.h"
#include "projects/Position.h"
#include "projects/StoredProfile.h"

#include <QAction>
#include <QGridLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>

StoredProfileListWidget::StoredProfileListWidget(const QString& formName, const QSize& size, const QString& title,
                                                 QWidget* parent)
    : QWidget(parent)
{
    setObjectName(formName);
    resize(size);
    setWindowTitle(title);
    m_layout = new QGridLayout(this);
    m_layout->setObjectName(QStringLiteral("gridLayout"));
    m_layout->setSpacing(6);
    m_layout->setContentsMargins(11, 11, 11, 11);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("profTable"));
    m_layout->addWidget(m_table, 0, 0);
}

void StoredProfileListWidget::start()
{
    m_positionId = projectContext().currentPositionId();
    // release() hands the position over to the raw member, which setPosition and the destructor
    // delete. It may be null, and the table then stays empty.
    m_position = readPositionSaying(this, m_positionId).release();
    m_model = new QStandardItemModel(m_table);
    m_table->setModel(m_model);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    // The actions are created without a parent, so the destructor deletes them.
    m_deleteAction = new QAction(QStringLiteral("Удалить"), nullptr);
    m_drawAction = new QAction(QStringLiteral("Вывести"), nullptr);
    connect(m_deleteAction, &QAction::triggered, this, &StoredProfileListWidget::deleteCurrentProfile);
    connect(m_drawAction, &QAction::triggered, this, &StoredProfileListWidget::drawCurrentProfile);
    reloadProfiles();
    adjustColumns();
    connect(m_model, &QStandardItemModel::itemChanged, this, &StoredProfileListWidget::onItemChanged);
    connect(m_table, &QWidget::customContextMenuRequested, this, &StoredProfileListWidget::showContextMenu);
}

StoredProfileListWidget::~StoredProfileListWidget()
{
    delete m_position;
    delete m_deleteAction;
    delete m_drawAction;
}

void StoredProfileListWidget::setPosition(int positionId)
{
    m_positionId = positionId;
    delete m_position;
    m_position = readPositionSaying(this, positionId).release();
    reloadProfiles();
}

QStringList StoredProfileListWidget::headerLabels() const
{
    return {QStringLiteral("Имя"), QStringLiteral("Элементы")};
}

QStandardItem* StoredProfileListWidget::makeNameItem(const ProfileRow& profile) const
{
    auto* name = new QStandardItem(profile.name);
    // The data is set before the item joins the model, so filling the table raises no itemChanged
    // and saves nothing.
    name->setData(profile.id, Qt::UserRole);
    name->setData(profile.pointer, Qt::UserRole + 1);
    return name;
}

QStandardItem* StoredProfileListWidget::makeElementsItem(const ProfileRow& profile) const
{
    auto* elements = new QStandardItem(profile.elements.join(QLatin1Char(',')));
    // Only the name can be edited in place; this text is joined from the profile's elements.
    elements->setEditable(false);
    return elements;
}

QList<QStandardItem*> StoredProfileListWidget::makeRow(const ProfileRow& profile) const
{
    return {makeNameItem(profile), makeElementsItem(profile)};
}

void StoredProfileListWidget::reloadProfiles()
{
    // start creates the model; before that there is nothing to fill.
    if (!m_model)
        return;
    // clear() drops the header labels too, so they are set again below, and a position without
    // profiles shows a table without headers.
    m_model->clear();
    if (!m_position)
        return;
    const QVector<ProfileRow> rows = profileRows(*m_position);
    if (rows.isEmpty())
        return;
    m_model->setHorizontalHeaderLabels(headerLabels());
    for (const ProfileRow& row : rows)
        m_model->appendRow(makeRow(row));
}

void StoredProfileListWidget::adjustColumns()
{
    QHeaderView* header = m_table->horizontalHeader();
    header->setDefaultAlignment(Qt::Alignment(int(Qt::AlignCenter) | int(Qt::TextWordWrap)));
    header->setSectionResizeMode(QHeaderView::Stretch);
    // Lowers the minimum to 20 but never raises it, so the row height of 20 set next stays within
    // it: 24 becomes 20, 18 stays 18.
    m_table->verticalHeader()->setMinimumSectionSize(std::min(m_table->verticalHeader()->minimumSectionSize(), 20));
    m_table->verticalHeader()->setDefaultSectionSize(20);
}

void StoredProfileListWidget::onItemChanged(QStandardItem* item)
{
    // Ticking a check box raises itemChanged as well, and that is not a rename.
    if (item->isCheckable())
        return;
    const QVariant pointer = item->data(Qt::UserRole + 1);
    if (!holdsProfile(pointer))
        return;
    StoredProfileRecord* profile = profileIn(pointer);
    // Kept for renameFailed, because the record takes the new name before the save is tried.
    const QString oldName = profile->name;
    const QString name = item->text();
    profile->name = name;
    if (!profile->save()) {
        renameFailed(item, pointer, oldName, profile->lastError());
        return;
    }
    // Sent only once the save has succeeded, so listeners never hear of a name that was not
    // stored.
    emit NameChanged(item->index().row(), name);
}

void StoredProfileListWidget::showContextMenu(const QPoint& at)
{
    QMenu menu(this);
    // The menu does not own the actions, so they outlast this local object and serve the next
    // call.
    menu.addAction(m_drawAction);
    menu.addAction(m_deleteAction);
    menu.exec(m_table->mapToGlobal(at));
}

QVariant StoredProfileListWidget::profileOfCurrentRow() const
{
    const QModelIndex current = m_table->currentIndex();
    // The empty variant stands for "no profile", and callers test for it before using a record.
    if (!current.isValid())
        return {};
    // Column 0 of the current row carries the profile; with a check column both do.
    for (int column = 0; column < m_model->columnCount(); ++column) {
        // item() gives null for a cell that was never set, hence the check before its data is
        // read.
        QStandardItem* item = m_model->item(current.row(), column);
        if (item && holdsProfile(item->data(Qt::UserRole + 1)))
            return item->data(Qt::UserRole + 1);
    }
    return {};
}

void StoredProfileListWidget::deleteCurrentProfile()
{
    const QVariant profile = profileOfCurrentRow();
    if (!holdsProfile(profile))
        return;
    const auto answer = QMessageBox::question(this, QStringLiteral("Внимание"),
                                              QStringLiteral("Удалить профиль %1 ?").arg(profileIn(profile)->name),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer != QMessageBox::Yes)
        return;
    profileIn(profile)->remove();
    // Rereads the same position so that the rows match what is stored. The old position object is
    // deleted here, so `profile` is not used afterwards.
    setPosition(m_positionId);
    adjustColumns();
    // Comes after the reload, so a listener already finds the new rows.
    emit DeleteRequested();
}

void StoredProfileListWidget::drawCurrentProfile()
{
    const QVariant profile = profileOfCurrentRow();
    // Without a current row the variant is empty; drawing goes ahead only when a record comes
    // back.
    if (StoredProfileRecord* stored = profileIn(profile))
        stored->drawPolyline(currentLayerName());
}
