/*
 * Lists the coordinate systems of ucs_data, shows the origin and axes of the current row and lets
 * the user rename or delete entries. Each item carries its id and stored text under two roles of
 * its own, so showing a row needs no further query. Moving to a row parses its text into m_chosen,
 * which the caller reads after exec(). Edits arrive through the model's itemChanged, so the
 * model's signals are blocked wherever the code changes items itself.
 */
#include "projects/UCSSelectionForm.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "ui_UCSSelectionForm.h"

#include <QAction>
#include <QMenu>
#include <QStandardItemModel>

namespace {

constexpr int kUcsIdRole = Qt::UserRole;
constexpr int kUcsTextRole = Qt::UserRole + 1;

} // namespace

UCSSelectionForm::UCSSelectionForm(QWidget* parent)
    : QDialog(parent), ui(new Ui::UCSSelectionFormClass)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Выбор ПСК"));
    m_model = new QStandardItemModel(ui->UCSList);
    ui->UCSList->setModel(m_model);
    ui->UCSList->setContextMenuPolicy(Qt::CustomContextMenu);
    showZeros();
    reload();

    m_deleteAction = new QAction(QStringLiteral("Удалить"), this);
    connect(m_deleteAction, &QAction::triggered, this, &UCSSelectionForm::deleteCurrent);
    connect(m_model, &QStandardItemModel::itemChanged, this, &UCSSelectionForm::renameItem);
    connect(ui->UCSList, &QWidget::customContextMenuRequested, this, &UCSSelectionForm::showMenu);
    // The view gets a new selection model from setModel, so this connection has to come after it.
    connect(ui->UCSList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { showRow(current); });
    connect(ui->OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares it.
UCSSelectionForm::~UCSSelectionForm() = default;

void UCSSelectionForm::showZeros()
{
    for (QLabel* l : {ui->OrigX, ui->OrigY, ui->OrigZ})
        l->setText(QString::number(0.0, 'f', 4));
    for (QLabel* l : {ui->xAxisX, ui->xAxisY, ui->xAxisZ, ui->yAxisX, ui->yAxisY, ui->yAxisZ})
        l->setText(QString::number(0.0, 'f', 6));
}

void UCSSelectionForm::reload()
{
    const sql::Result r = sql::exec(projectContext().connection(),
                                    QStringLiteral("select ucs_id,ucs_name,ucs_data from ucs_data order by ucs_name"));
    // A refused select returns before the clear, so the list keeps its rows.
    if (!r.tuplesOk()) {
        showZeros();
        return;
    }
    const QSignalBlocker block(m_model);
    m_model->clear();
    if (r.rows() == 0)
        showZeros();
    for (int i = 0; i < r.rows(); ++i) {
        auto* item = new QStandardItem(r.text(i, 1));
        item->setData(r.toInt(i, 0), kUcsIdRole);
        item->setData(r.text(i, 2), kUcsTextRole);
        item->setEditable(true);
        m_model->appendRow(item);
    }
    // The view heard nothing of the clear and the new rows while signals were blocked, so it is
    // reset by hand.
    ui->UCSList->reset();
}

void UCSSelectionForm::showRow(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    m_chosen = UcsText::parse(index.data(kUcsTextRole).toString());
    if (!m_chosen.readable) {
        // Nothing to set: no system with an axis of 0.
        hostPrint(QStringLiteral("\nПСК %1 хранится в проекте не числами: ее нельзя установить")
                      .arg(index.data(Qt::DisplayRole).toString()));
        // A default UcsText has an empty name, which cmdSetUcs treats as nothing chosen.
        m_chosen = UcsText();
        showZeros();
        return;
    }
    const QLabel* const origin[] = {ui->OrigX, ui->OrigY, ui->OrigZ};
    const QLabel* const xAxis[] = {ui->xAxisX, ui->xAxisY, ui->xAxisZ};
    const QLabel* const yAxis[] = {ui->yAxisX, ui->yAxisY, ui->yAxisZ};
    // Rounding is for the labels only; m_chosen keeps the values as parsed.
    for (size_t i = 0; i < 3; ++i) {
        const_cast<QLabel*>(origin[i])->setText(QString::number(m_chosen.origin[i], 'f', 4));
        const_cast<QLabel*>(xAxis[i])->setText(QString::number(m_chosen.xAxis[i], 'f', 6));
        const_cast<QLabel*>(yAxis[i])->setText(QString::number(m_chosen.yAxis[i], 'f', 6));
    }
}

void UCSSelectionForm::showMenu(const QPoint& at)
{
    QMenu menu(this);
    menu.addAction(m_deleteAction);
    // The request position is relative to the viewport, while exec() expects screen coordinates.
    menu.exec(ui->UCSList->viewport()->mapToGlobal(at));
}

void UCSSelectionForm::deleteCurrent()
{
    const QModelIndex current = ui->UCSList->currentIndex();
    if (!current.isValid())
        return;
    sql::exec(projectContext().connection(),
              QStringLiteral("delete from ucs_data where ucs_id=%1").arg(current.data(kUcsIdRole).toInt()));
    reload();
}

// Typing "North/1" stores "North 1", and the text "Old&5.000000&..." becomes "North
// 1&5.000000&...": only the first field changes, the numbers are not reformatted.
void UCSSelectionForm::renameItem(QStandardItem* item)
{
    const int id = item->data(kUcsIdRole).toInt();
    const QString cleaned = ucsNameReplacingForbidden(item->text());
    const QString text = UcsText::renamed(item->data(kUcsTextRole).toString(), cleaned);
    {
        // Keep the row in step with what is stored, without reporting the change again.
        const QSignalBlocker block(m_model);
        item->setText(cleaned);
        item->setData(text, kUcsTextRole);
    }
    m_chosen.name = cleaned;
    // The name is held twice, in ucs_name and as the first field of ucs_data, so one statement
    // updates both.
    sql::execParams(projectContext().connection(),
                    QStringLiteral("update ucs_data set (ucs_name,ucs_data)=($1,$2) where ucs_id=$3"),
                    {cleaned, text, QString::number(id)});
    // The blocked signals also kept the cleaned name from the view, so its row is repainted here.
    ui->UCSList->update(item->index());
}
