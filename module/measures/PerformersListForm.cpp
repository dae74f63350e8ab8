#include "measures/PerformersListForm.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "hostqt/qwinwidget.h"
#include "measures/CatalogDialogs.h"
#include "measures/PerformerForm.h"
#include "nrxhostgate/mainwnd.h"
#include "palettes/ProjectExplorer.h"
#include "ui_PerformersListForm.h"

#include <QMenu>

PerformersListForm::PerformersListForm(QWidget* parent)
    : QWidget(parent), ui(new Ui::PerformersListFormClass)
{
    ui->setupUi(this);
    m_icons = loadListFormIcons();
    applyListFormIcons(m_icons, ui->CreateBTN, ui->EditBTN, ui->DeleteBTN);
    ui->Performers->setContextMenuPolicy(Qt::CustomContextMenu);
    reload();
    connect(ui->CreateBTN, &QToolButton::clicked, this, &PerformersListForm::CreateBtn_clicked);
    connect(ui->EditBTN, &QToolButton::clicked, this, &PerformersListForm::EditBtn_clicked);
    connect(ui->DeleteBTN, &QToolButton::clicked, this, &PerformersListForm::DeleteBtn_clicked);
    connect(ui->Performers, &QWidget::customContextMenuRequested, this, &PerformersListForm::prepare_context);
}

PerformersListForm::~PerformersListForm()
{
    delete ui;
}

void PerformersListForm::reload()
{
    if (!projectContext().checkConnection()) {
        hostPrint(QStringLiteral("\nНе установлено соединение с базой данных\n"));
        return;
    }
    const QVariant current = ui->Performers->currentItem() ? ui->Performers->currentItem()->data(Qt::UserRole) : QVariant();
    ui->Performers->clear();
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("select performer_id,fullname,name,post from performers order by performer_id;"));
    if (!r.tuplesOk())
        return;
    for (int i = 0; i < r.rows(); ++i) {
        auto* item = new QListWidgetItem(QStringList{r.text(i, 2), r.text(i, 3)}.join(QStringLiteral(" - ")),
                                         ui->Performers);
        item->setData(Qt::UserRole, r.toInt(i, 0));
    }
    restoreCurrentEntry(ui->Performers, current);
}

void PerformersListForm::prepare_context(const QPoint& position)
{
    QMenu menu(this);
    connect(menu.addAction(m_icons.create, QStringLiteral("Создать")), &QAction::triggered, this,
            &PerformersListForm::CreateBtn_clicked);
    connect(menu.addAction(m_icons.edit, QStringLiteral("Редактировать")), &QAction::triggered, this,
            &PerformersListForm::EditBtn_clicked);
    menu.addSeparator();
    connect(menu.addAction(m_icons.remove, QStringLiteral("Удалить")), &QAction::triggered, this,
            &PerformersListForm::DeleteBtn_clicked);
    menu.exec(ui->Performers->mapToGlobal(position));
}

void PerformersListForm::CreateBtn_clicked()
{
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    PerformerForm form(&wrapper);
    if (form.exec() != QDialog::Accepted)
        return;
    reload();
    refreshPerformersPage();
}

void PerformersListForm::EditBtn_clicked()
{
    const QListWidgetItem* item = ui->Performers->currentItem();
    if (!item)
        return;
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    PerformerForm form(&wrapper);
    form.loadPerformer(item->data(Qt::UserRole).toInt());
    if (form.exec() != QDialog::Accepted)
        return;
    reload();
    refreshPerformersPage();
}

void PerformersListForm::DeleteBtn_clicked()
{
    const QListWidgetItem* item = ui->Performers->currentItem();
    if (!item)
        return;
    if (!deleteCatalogEntry(this, QStringLiteral("performers"), QStringLiteral("performer_id"),
                            item->data(Qt::UserRole).toInt(),
                            QStringLiteral("Исполнителем выполнены измерения. Удаление невозможно!"),
                            QStringLiteral("Удалить исполнителя %1 ?").arg(item->text())))
        return;
    reload();
    refreshPerformersPage();
}
