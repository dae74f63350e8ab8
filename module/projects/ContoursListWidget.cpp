/*
 * Fills a one-column table with the contours of one position and turns edits, deletions and
 * drawing requests on its rows into calls on the contour behind them. Each row carries a raw
 * pointer taken from the position the widget holds, so the position and the rows have to be
 * replaced together, as setPosition() does through reload(). The two signals go out only after the
 * database has accepted the change.
 */
#include "projects/ContoursListWidget.h"

#include "core/PositionDocuments.h"
#include "core/Sql.h"
#include "core/ProjectContext.h"
#include "hostqt/qwinwidget.h"
#include "nrxhostgate/mainwnd.h"
#include "projects/ContourClass.h"
#include "projects/ContourDrawing.h"
#include "projects/Position.h"
#include "ui_ContoursListWidget.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace {

// The pointer sits one role above the contour id. No item, or an item without a stored pointer,
// gives null, so callers test the result.
ContourClass* contourOf(const QStandardItem* item)
{
    return item ? item->data(Qt::UserRole + 1).value<ContourClass*>() : nullptr;
}

} // namespace

ContoursListWidget::ContoursListWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui::ContoursListWidgetClass)
{
    ui->setupUi(this);
    m_positionId = projectContext().currentPositionId();
    m_position = readPositionSaying(this, m_positionId);

    m_model = new QStandardItemModel(ui->profTable);
    ui->profTable->setModel(m_model);
    ui->profTable->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->profTable->setContextMenuPolicy(Qt::CustomContextMenu);

    m_deleteAction = new QAction(QStringLiteral("Удалить"), this);
    m_drawAction = new QAction(QStringLiteral("Вывести"), this);
    connect(m_deleteAction, &QAction::triggered, this, &ContoursListWidget::deleteCurrent);
    connect(m_drawAction, &QAction::triggered, this, &ContoursListWidget::drawCurrent);

    reload();
    applyHeaderLayout();
    connect(m_model, &QStandardItemModel::itemChanged, this, &ContoursListWidget::renameItem);
    connect(ui->profTable, &QWidget::customContextMenuRequested, this, &ContoursListWidget::showMenu);
}

ContoursListWidget::~ContoursListWidget() = default;

void ContoursListWidget::applyHeaderLayout()
{
    QHeaderView* header = ui->profTable->horizontalHeader();
    // The two flags belong to different Qt enums, so they are joined as ints and converted back.
    header->setDefaultAlignment(Qt::Alignment(int(Qt::AlignCenter) | int(Qt::TextWordWrap)));
    header->setSectionResizeMode(QHeaderView::Stretch);
    ui->profTable->verticalHeader()->setDefaultSectionSize(20);
}

void ContoursListWidget::setPosition(int positionId)
{
    // Reads the position again even when the id is unchanged; deleteCurrent() relies on that to
    // lose the removed contour. Until reload() has run, the rows still point into the previous
    // position.
    m_positionId = positionId;
    m_position = readPositionSaying(this, positionId);
    reload();
}

void ContoursListWidget::reload()
{
    if (!m_model)
        return;
    // With the model silent, filling it cannot reach renameItem(). The table is not told of the
    // new rows either, so it is reset by hand below.
    const QSignalBlocker block(m_model);
    m_model->clear();
    if (m_position->contours.isEmpty()) {
        ui->profTable->reset();
        return;
    }
    m_model->setHorizontalHeaderLabels({QStringLiteral("Имя")});
    for (ContourClass* contour : m_position->contours) {
        auto* item = new QStandardItem(contour->name);
        item->setData(contour->contour_id, Qt::UserRole);
        item->setData(QVariant::fromValue(contour), Qt::UserRole + 1);
        item->setEditable(true);
        m_model->appendRow(item);
    }
    ui->profTable->reset();
}

void ContoursListWidget::showMenu(const QPoint& at)
{
    QMenu menu(this);
    menu.addAction(m_drawAction);
    menu.addAction(m_deleteAction);
    // The point is in viewport coordinates, hence the mapping through the viewport and not the
    // table. The chosen action works on the table's current row.
    menu.exec(ui->profTable->viewport()->mapToGlobal(at));
}

void ContoursListWidget::drawCurrent()
{
    const QModelIndex current = ui->profTable->currentIndex();
    if (!current.isValid())
        return;
    if (ContourClass* contour = contourOf(m_model->item(current.row(), 0)))
        appendContourToModelSpace(*contour, currentLayerName());
}

void ContoursListWidget::deleteCurrent()
{
    const QModelIndex current = ui->profTable->currentIndex();
    if (!current.isValid())
        return;
    ContourClass* contour = contourOf(m_model->item(current.row(), 0));
    if (!contour)
        return;
    const auto answer = QMessageBox::question(this, QStringLiteral("Внимание"),
                                              QStringLiteral("Удалить контур '%1' ?").arg(contour->name),
                                              QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // Set up before the write, so that a database error raised during it supplies the text of the
    // warning.
    const sql::FailureWatch failure;
    if (!contour->remove()) {
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Контур не удален: %1")
                                 .arg(failure.failed() ? failure.message() : QStringLiteral("изменение не записано в БД")));
        return;
    }
    // The position is read anew here, so the contour pointer must not be used below this call.
    setPosition(m_positionId);
    applyHeaderLayout();
    emit DeleteRequested();
}

void ContoursListWidget::renameItem(QStandardItem* item)
{
    ContourClass* contour = contourOf(item);
    if (!contour)
        return;
    const QString before = contour->name;
    // The new name goes into the contour first because save() takes no arguments; the old one is
    // kept to undo this if saving fails.
    contour->name = item->text();
    const sql::FailureWatch failure;
    if (!contour->save()) {
        // The list keeps showing what is stored.
        contour->name = before;
        {
            // Without the block, setText() would emit itemChanged and start a second save from
            // inside this one.
            const QSignalBlocker quiet(m_model);
            item->setText(before);
        }
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Контур не переименован: %1")
                                 .arg(failure.failed() ? failure.message() : QStringLiteral("изменение не записано в БД")));
        return;
    }
    emit NameChanged(item->row(), item->text());
}
