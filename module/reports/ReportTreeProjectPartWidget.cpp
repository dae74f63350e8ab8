/*
 * Lets the user pick one project part from a combo. The work is left to ReportPartTree: a changed
 * index makes it store the current item, and partTable and partId read that stored pick.
 */
#include "reports/ReportTreeProjectPartWidget.h"

#include "reports/ReportPartTree.h"
#include "ui_ReportTreeProjectPartWidget.h"

#include <QComboBox>

ReportTreeProjectPartWidget::ReportTreeProjectPartWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui::ReportTreeProjectPartWidgetClass)
{
    ui->setupUi(this);
    m_tree = new ReportPartTree(ui->PartSelector);
    loadPartTree();
    connect(ui->PartSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ReportTreeProjectPartWidget::onPartChanged);
}

// Defined here, where the Ui class is complete for the unique_ptr to delete.
ReportTreeProjectPartWidget::~ReportTreeProjectPartWidget() = default;

void ReportTreeProjectPartWidget::loadPartTree()
{
    m_tree->load();
}

void ReportTreeProjectPartWidget::onPartChanged()
{
    m_tree->takeCurrentItem();
}

QString ReportTreeProjectPartWidget::partTable() const
{
    return m_tree->partTable();
}

int ReportTreeProjectPartWidget::partId() const
{
    return m_tree->partId;
}
