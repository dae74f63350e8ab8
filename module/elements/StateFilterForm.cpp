/*
 * Shows the project's states as a list of checkable rows and writes the checked ones back as the
 * project's filter. The current filter is copied into m_selected, which sets the initial ticks;
 * later ticks live only in the model until OK collects them. Cancel leaves both m_selected and the
 * project's filter as they were.
 */
#include "elements/StateFilterForm.h"

#include "ui_StateFilterForm.h"

#include "core/ProjectContext.h"

#include <QHeaderView>
#include <QStandardItemModel>

StateFilterForm::StateFilterForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::StateFilterFormClass>()), m_model(new QStandardItemModel(this))
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Состояние элементов"));
    m_selected = projectContext().stateFilter();
    ui->StateTable->setModel(m_model);
    ui->StateTable->horizontalHeader()->hide();
    ui->StateTable->verticalHeader()->hide();
    ui->StateTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->StateTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Must follow the copy of the filter: the ticks are set from m_selected.
    fillStates();
    connect(ui->OkBtn, &QPushButton::clicked, this, [this] {
        applySelection();
        accept();
    });
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

StateFilterForm::~StateFilterForm() = default;

void StateFilterForm::fillStates()
{
    m_model->clear();
    const QMap<QString, QString>& notes = projectContext().stateNotes();
    for (auto it = notes.constBegin(); it != notes.constEnd(); ++it) {
        auto* item = new QStandardItem(it.value());
        item->setData(it.key(), Qt::UserRole);
        item->setCheckable(true);
        item->setEditable(false);
        item->setCheckState(m_selected.contains(it.key()) ? Qt::Checked : Qt::Unchecked);
        m_model->appendRow(item);
    }
}

void StateFilterForm::applySelection()
{
    // Rebuilt from the rows alone, so a filter state without a row drops out, and no tick at all
    // gives an empty filter.
    m_selected.clear();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem* item = m_model->item(row);
        if (item->checkState() == Qt::Checked)
            m_selected.insert(item->data(Qt::UserRole).toString(), item->text());
    }
    projectContext().StateFilter = m_selected;
}
