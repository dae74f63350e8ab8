/*
 * Configures CatalogListForm for performers: the base is given the query, table, messages and
 * editor on construction, then the list and its buttons once setupUi has created them.
 */
#include "measures/PerformersListForm.h"

#include "measures/PerformerForm.h"
#include "ui_PerformersListForm.h"

PerformersListForm::PerformersListForm(QWidget* parent)
    : CatalogListForm(parent,
                      {QStringLiteral("select performer_id,fullname,name,post from performers order by performer_id;"),
                       {2, 3}, &runEditorOf<PerformerForm, &PerformerForm::loadRow>,
                       QStringLiteral("performers"), QStringLiteral("performer_id"),
                       QStringLiteral("Исполнителем выполнены измерения. Удаление невозможно!"),
                       QStringLiteral("Удалить исполнителя %1 ?"), CataloguePage::Performers}),
      ui(new Ui::PerformersListFormClass)
{
    ui->setupUi(this);
    setUpList(ui->Performers, ui->CreateBTN, ui->EditBTN, ui->DeleteBTN);
}

PerformersListForm::~PerformersListForm()
{
    // Frees only the struct of pointers; the widgets are this form's children and go with it.
    delete ui;
}
