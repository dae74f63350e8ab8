/*
 * Lists the elements of one kind inside a chosen project part and lets the user check them. A
 * change in the part combo runs onPartChanged, which stores the pick in the part tree and then
 * loads the elements into a new model. Each row's first item holds the check mark and the
 * element's key, which checkedElements collects; the three check buttons change those same items.
 */
#include "reports/ReportTreeFilterElementsWidget.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "reports/ReportPartTree.h"
#include "ui_ReportTreeFilterElementsWidget.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStandardItemModel>

#include <algorithm>

namespace {

QString elementTableOfKind(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("ts_elements");
    case 1: return QStringLiteral("dm_elements");
    case 2: return QStringLiteral("rp_elements");
    default: return QString();
    }
}

// An element row knows just its position, so each wider part needs one more join to reach its id:
// level 3 filters on the position itself, level 0 goes up through subobjects and objects to the
// project. %1 takes the element table and %2 the part's id.
QString elementsStatement(int level)
{
    switch (level) {
    case 3:
        return QStringLiteral("select element_id,element_name,x,y,z from %1 left join positions using (position_id) "
                              "where position_id=%2");
    case 2:
        return QStringLiteral("select element_id,element_name,x,y,z from %1 left join positions using (position_id)"
                              "left join subobjects using (subobject_id) where subobject_id=%2");
    case 1:
        return QStringLiteral("select element_id,element_name,x,y,z from %1 left join positions using (position_id)"
                              "left join subobjects using (subobject_id)left join objects using (object_id) "
                              "where object_id=%2");
    case 0:
        return QStringLiteral("select element_id,element_name,x,y,z from %1 left join positions using (position_id)"
                              "left join subobjects using (subobject_id)left join objects using (object_id)"
                              "left join projects using (project_id) where project_id=%2");
    default:
        return QString();
    }
}

// Only column 0 carries a check mark; the new state is computed from the old one, so one loop
// serves checking, clearing and inverting.
void setCheckOfRows(QStandardItemModel* model, const std::function<Qt::CheckState(Qt::CheckState)>& change)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem* item = model->item(row, 0);
        if (item)
            item->setCheckState(change(item->checkState()));
    }
}

} // namespace

ReportTreeFilterElementsWidget::ReportTreeFilterElementsWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui::ReportTreeFilterElementsWidgetClass)
{
    ui->setupUi(this);
    setupElementTable();
    // The tree is a child of the combo it is given, so it goes with the combo and is not deleted
    // here.
    m_tree = new ReportPartTree(ui->PartSelector);
    loadPartTree();
    connect(ui->ClearAllBtn, &QToolButton::clicked, this, &ReportTreeFilterElementsWidget::uncheckAll);
    connect(ui->SelectAllBtn, &QToolButton::clicked, this, &ReportTreeFilterElementsWidget::checkAll);
    connect(ui->InvertSelBtn, &QToolButton::clicked, this, &ReportTreeFilterElementsWidget::invertChecks);
    // Connected after the first load, so filling the tree does not query elements; the list stays
    // empty until the user changes the part.
    connect(ui->PartSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ReportTreeFilterElementsWidget::onPartChanged);
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header
// only declares that class.
ReportTreeFilterElementsWidget::~ReportTreeFilterElementsWidget() = default;

void ReportTreeFilterElementsWidget::setupElementTable()
{
    auto* model = new QStandardItemModel(0, 5, this);
    model->setHorizontalHeaderLabels({QStringLiteral(" "), QStringLiteral("Имя"), QStringLiteral("Х"),
                                      QStringLiteral("Y"), QStringLiteral("Абс.Отм.")});
    // The view gets the new model before the old one is scheduled for deletion. A pointer taken
    // earlier from elementModel() does not survive this call.
    ui->OutputResult->setModel(model);
    if (m_elements)
        m_elements->deleteLater();
    m_elements = model;
    ui->OutputResult->setSortingEnabled(true);
    ui->OutputResult->verticalHeader()->setDefaultSectionSize(16);
    fitColumns();
}

void ReportTreeFilterElementsWidget::fitColumns()
{
    // At least the width the columns were drawn with, and wide enough for their captions and values.
    const int widths[] = {30, 80, 80, 80, 80};
    for (int c = 0; c < 5; ++c) {
        // Content of 45 pixels in the first column gives 45, content of 20 gives the minimum of
        // 30.
        ui->OutputResult->resizeColumnToContents(c);
        ui->OutputResult->setColumnWidth(c, std::max(widths[c], ui->OutputResult->columnWidth(c)));
    }
}

void ReportTreeFilterElementsWidget::loadPartTree()
{
    m_tree->load();
}

void ReportTreeFilterElementsWidget::onPartChanged()
{
    // The pick must be stored first, since loadElements reads level and partId from the tree.
    m_tree->takeCurrentItem();
    loadElements();
}

void ReportTreeFilterElementsWidget::loadElements()
{
    const QString table = elementTableOfKind(elementKind);
    const QString statement = elementsStatement(m_tree->level);
    // A level outside 0 to 3 has no statement, and the rows already shown stay.
    if (statement.isEmpty())
        return;
    const sql::Result r = sql::exec(projectContext().connection(),
                                    statement.arg(table, QString::number(m_tree->partId)));
    if (!r.tuplesOk())
        return;
    // The model is replaced only after the query has succeeded, so a failed one leaves the old
    // rows and their check marks in place.
    setupElementTable();
    for (int i = 0; i < r.rows(); ++i) {
        QList<QStandardItem*> cells;
        auto* check = new QStandardItem();
        check->setCheckable(true);
        check->setCheckState(Qt::Unchecked);
        check->setEditable(false);
        // The key travels with the check item, so it still belongs to its row after the user sorts
        // the table.
        check->setData(QVariant::fromValue(ElementKey{table, r.text(i, 0).toInt()}), Qt::UserRole);
        cells << check;
        // Result column 0 is the id, already kept in the key; columns 1 to 4 fall under the
        // captions of the same index.
        for (int c = 1; c < 5; ++c) {
            auto* cell = new QStandardItem(r.text(i, c));
            cell->setEditable(false);
            cells << cell;
        }
        m_elements->appendRow(cells);
    }
    fitColumns();
}

QList<ElementKey> ReportTreeFilterElementsWidget::checkedElements() const
{
    QList<ElementKey> elements;
    // Sorting in the view reorders the model's own rows, so walking them by index gives the order
    // on screen.
    for (int row = 0; row < m_elements->rowCount(); ++row) {
        const QStandardItem* item = m_elements->item(row, 0);
        if (item && item->checkState() == Qt::Checked)
            elements << item->data(Qt::UserRole).value<ElementKey>();
    }
    return elements;
}

void ReportTreeFilterElementsWidget::checkAll()
{
    setCheckOfRows(m_elements, [](Qt::CheckState) { return Qt::Checked; });
}

void ReportTreeFilterElementsWidget::uncheckAll()
{
    setCheckOfRows(m_elements, [](Qt::CheckState) { return Qt::Unchecked; });
}

void ReportTreeFilterElementsWidget::invertChecks()
{
    setCheckOfRows(m_elements, [](Qt::CheckState s) {
        // A partially checked row has no opposite and stays as it is.
        return s == Qt::Checked ? Qt::Unchecked : s == Qt::Unchecked ? Qt::Checked : s;
    });
}
