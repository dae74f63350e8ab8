/*
 * Shows the measurement cycles and lets the user pick the project's base and current ones. The two
 * ids live in the project context, not in the form: chooseCycle writes them there and markEntry
 * compares entries with them. Create, edit and delete come from the base class, which is given the
 * query, the editor and the messages here.
 */
#include "measures/CyclesListForm.h"

#include "core/ProjectChoices.h"
#include "core/ProjectContext.h"
#include "measures/CataloguePages.h"
#include "measures/CycleForm.h"
#include "ui_CyclesListForm.h"

#include <QListWidget>
#include <QMenu>

// The start date is selected twice, as text to show and as ds to sort by: sorted as dd.mm.yy text,
// 02.01.25 would come before 15.12.24.
CyclesListForm::CyclesListForm(QWidget* parent)
    : CatalogListForm(parent,
                      {QStringLiteral("select cycle_id, number, TO_CHAR(date_start::date, 'dd.mm.yy') as date_start, "
                                      "TO_CHAR(date_end::date, 'dd.mm.yy') as date_end, description, date_start as ds "
                                      "from cycles order by ds"),
                       {1, 2, 3, 4}, &runEditorOf<CycleForm, &CycleForm::loadCycle>, QStringLiteral("cycles"),
                       QStringLiteral("cycle_id"), QStringLiteral("Цикл содержит измерения. Удаление невозможно!"),
                       QStringLiteral("Удалить цикл измерений %1 ?"), CataloguePage::Cycles}),
      ui(new Ui::CyclesListFormClass)
{
    ui->setupUi(this);
    // Both captions start blank and are filled by markEntry, so a chosen id that matches no entry
    // shows no caption.
    ui->SourceCycle->clear();
    ui->CurrentCycle->clear();
    setUpList(ui->Cycles, ui->CreateBTN, ui->EditBTN, ui->DeleteBTN);
}

CyclesListForm::~CyclesListForm()
{
    delete ui;
}

void CyclesListForm::markEntry(QListWidgetItem* item, int id)
{
    const ProjectContext& ctx = projectContext();
    if (id != ctx.BaseCycleID && id != ctx.CurrentCycleID)
        return;
    QFont font = item->font();
    font.setWeight(75);
    font.setUnderline(true);
    item->setFont(font);
    // Two separate tests, since one cycle can be both base and current and then fills both
    // captions.
    if (id == ctx.BaseCycleID)
        ui->SourceCycle->setText(item->text());
    if (id == ctx.CurrentCycleID)
        ui->CurrentCycle->setText(item->text());
}

void CyclesListForm::addLeadingActions(QMenu* menu)
{
    connect(menu->addAction(QStringLiteral("Установить исходным")), &QAction::triggered, this,
            &CyclesListForm::SetSourceId_triggered);
    connect(menu->addAction(QStringLiteral("Установить текущим")), &QAction::triggered, this,
            &CyclesListForm::SetCurrentId_Triggered);
    menu->addSeparator();
}

void CyclesListForm::entriesChanged(bool created)
{
    // A new cycle reloads the cache after the lists, a changed or deleted one
    // before them.
    const QString list = QStringLiteral("циклов");
    if (!created)
        ProjectContext::sayWhenNotReadAgain(projectContext().loadCycles(), list);
    reload();
    reloadCataloguePage(CataloguePage::Cycles);
    if (created)
        ProjectContext::sayWhenNotReadAgain(projectContext().loadCycles(), list);
}

void CyclesListForm::SetSourceId_triggered()
{
    chooseCycle(&projectContext().BaseCycleID, ui->SourceCycle);
}

void CyclesListForm::SetCurrentId_Triggered()
{
    chooseCycle(&projectContext().CurrentCycleID, ui->CurrentCycle);
}

void CyclesListForm::chooseCycle(int* cycleId, QLabel* caption)
{
    const QListWidgetItem* item = ui->Cycles->currentItem();
    // Without a selected entry the earlier choice stays as it is.
    if (!item)
        return;
    *cycleId = item->data(Qt::UserRole).toInt();
    caption->setText(item->text());
    keepProjectChoices();
    // Comes last: markEntry has to find the new id in the context to move the bold, underlined
    // font to the chosen entry, and item is not used after the list is reloaded.
    reload();
}
