#include "measures/CyclesListForm.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "hostqt/qwinwidget.h"
#include "measures/CatalogDialogs.h"
#include "measures/CycleForm.h"
#include "nrxhostgate/mainwnd.h"
#include "palettes/ProjectExplorer.h"
#include "ui_CyclesListForm.h"

#include <QMenu>

CyclesListForm::CyclesListForm(QWidget* parent)
    : QWidget(parent), ui(new Ui::CyclesListFormClass)
{
    ui->setupUi(this);
    m_icons = loadListFormIcons();
    applyListFormIcons(m_icons, ui->CreateBTN, ui->EditBTN, ui->DeleteBTN);
    ui->Cycles->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->SourceCycle->clear();
    ui->CurrentCycle->clear();
    reload();
    connect(ui->CreateBTN, &QToolButton::clicked, this, &CyclesListForm::CreateBtn_clicked);
    connect(ui->EditBTN, &QToolButton::clicked, this, &CyclesListForm::EditBtn_clicked);
    connect(ui->DeleteBTN, &QToolButton::clicked, this, &CyclesListForm::DeleteBtn_clicked);
    connect(ui->Cycles, &QWidget::customContextMenuRequested, this, &CyclesListForm::prepare_context);
}

CyclesListForm::~CyclesListForm()
{
    delete ui;
}

void CyclesListForm::reload()
{
    ProjectContext& ctx = projectContext();
    if (!ctx.checkConnection()) {
        hostPrint(QStringLiteral("\nНе установлено соединение с базой данных\n"));
        return;
    }
    const QVariant current = ui->Cycles->currentItem() ? ui->Cycles->currentItem()->data(Qt::UserRole) : QVariant();
    ui->Cycles->clear();
    const sql::Result r = sql::exec(ctx.connection(),
        QStringLiteral("select cycle_id, number, TO_CHAR(date_start::date, 'dd.mm.yy') as date_start, "
                       "TO_CHAR(date_end::date, 'dd.mm.yy') as date_end, description, date_start as ds "
                       "from cycles order by ds"));
    if (!r.tuplesOk())
        return;
    for (int i = 0; i < r.rows(); ++i) {
        const int id = r.toInt(i, 0);
        auto* item = new QListWidgetItem(
            QStringList{r.text(i, 1), r.text(i, 2), r.text(i, 3), r.text(i, 4)}.join(QStringLiteral(" - ")), ui->Cycles);
        item->setData(Qt::UserRole, id);
        if (id != ctx.BaseCycleID && id != ctx.CurrentCycleID)
            continue;
        QFont font = item->font();
        font.setWeight(75);
        font.setUnderline(true);
        item->setFont(font);
        if (id == ctx.BaseCycleID)
            ui->SourceCycle->setText(item->text());
        if (id == ctx.CurrentCycleID)
            ui->CurrentCycle->setText(item->text());
    }
    restoreCurrentEntry(ui->Cycles, current);
}

void CyclesListForm::prepare_context(const QPoint& position)
{
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("Установить исходным")), &QAction::triggered, this,
            &CyclesListForm::SetSourceId_triggered);
    connect(menu.addAction(QStringLiteral("Установить текущим")), &QAction::triggered, this,
            &CyclesListForm::SetCurrentId_Triggered);
    menu.addSeparator();
    connect(menu.addAction(m_icons.create, QStringLiteral("Создать")), &QAction::triggered, this,
            &CyclesListForm::CreateBtn_clicked);
    connect(menu.addAction(m_icons.edit, QStringLiteral("Редактировать")), &QAction::triggered, this,
            &CyclesListForm::EditBtn_clicked);
    menu.addSeparator();
    connect(menu.addAction(m_icons.remove, QStringLiteral("Удалить")), &QAction::triggered, this,
            &CyclesListForm::DeleteBtn_clicked);
    menu.exec(ui->Cycles->mapToGlobal(position));
}

void CyclesListForm::CreateBtn_clicked()
{
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    CycleForm form(&wrapper);
    if (form.exec() != QDialog::Accepted)
        return;
    reload();
    refreshCyclesPage();
    projectContext().loadCycles();
}

void CyclesListForm::EditBtn_clicked()
{
    const QListWidgetItem* item = ui->Cycles->currentItem();
    if (!item)
        return;
    QWinWidget wrapper(ndsw_ncadMainWnd());
    wrapper.showCentered();
    CycleForm form(&wrapper);
    form.loadCycle(item->data(Qt::UserRole).toInt());
    if (form.exec() != QDialog::Accepted)
        return;
    projectContext().loadCycles();
    reload();
    refreshCyclesPage();
}

void CyclesListForm::DeleteBtn_clicked()
{
    const QListWidgetItem* item = ui->Cycles->currentItem();
    if (!item)
        return;
    const int id = item->data(Qt::UserRole).toInt();
    if (!deleteCatalogEntry(this, QStringLiteral("cycles"), QStringLiteral("cycle_id"), id,
                            QStringLiteral("Цикл содержит измерения. Удаление невозможно!"),
                            QStringLiteral("Удалить цикл измерений %1 ?").arg(item->text())))
        return;
    projectContext().loadCycles();
    reload();
    refreshCyclesPage();
}

void CyclesListForm::SetSourceId_triggered()
{
    const QListWidgetItem* item = ui->Cycles->currentItem();
    if (!item)
        return;
    projectContext().BaseCycleID = item->data(Qt::UserRole).toInt();
    ui->SourceCycle->setText(item->text());
    reload();
}

void CyclesListForm::SetCurrentId_Triggered()
{
    const QListWidgetItem* item = ui->Cycles->currentItem();
    if (!item)
        return;
    projectContext().CurrentCycleID = item->data(Qt::UserRole).toInt();
    ui->CurrentCycle->setText(item->text());
    reload();
}
