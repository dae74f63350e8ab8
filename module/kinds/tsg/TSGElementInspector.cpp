#include "kinds/tsg/TSGElementInspector.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "hostqt/qwinwidget.h"
#include "kinds/tsg/TSGCatalogForm.h"
#include "nrxhostgate/mainwnd.h"
#include "ui_TSGElementInspector.h"

namespace {

InspectorPageKind tsgPageKind()
{
    InspectorPageKind kind = titledInspectorTables(QStringLiteral("tsg"), ElementFamily::TSG,
                                                   QStringLiteral("Паспорт термостабилитзационного элемента"));
    kind.loadQuery = QStringLiteral(
        "select type_id, element_name, state_id, position_id, x,y,z,h,e,catalog_id from tsg_elements where element_id=%1");
    // The texts arrive as literals, quotes included.
    kind.updateTemplate = QStringLiteral("update tsg_elements set(type_id, element_name, state_id, position_id, x, y, z, "
                                         "h,e,catalog_id) = (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10) where element_id = %11");
    return kind;
}

} // namespace

TSGElementInspector::TSGElementInspector(QWidget* parent)
    : TSGConstructionColumns(tsgPageKind(), parent)
{
    setConstructionFields(ui->CoordE, ui->CatalogCombo, 3);
    loadCatalog();
    connect(ui->CatalogBTN, &QToolButton::clicked, this, &TSGElementInspector::openCatalog);
}

bool TSGElementInspector::loadCatalog()
{
    const sql::Result r = sql::exec(projectContext().connection(),
                                    QStringLiteral("select catalog_id, name, note from tsg_catalog order by catalog_id,name"));
    if (!r.tuplesOk())
        return false;
    ui->CatalogCombo->clear();
    for (int i = 0; i < r.rows(); ++i)
        ui->CatalogCombo->addItem(QStringLiteral("%1 - %2").arg(r.text(i, 1), r.text(i, 2)), r.toInt(i, 0));
    return true;
}

void TSGElementInspector::openCatalog()
{
    QWinWidget wrapper(ndsw_ncadMainWnd());
    TSGCatalogForm* form = new TSGCatalogForm(&wrapper);
    form->move(mapToGlobal(QPoint(0, 0)));
    wrapper.showCentered();
    const int result = form->exec();
    delete form;
    if (result != QDialog::Rejected)
        return;
    const QVariant shown = ui->CatalogCombo->currentIndex() < 0 ? QVariant() : ui->CatalogCombo->currentData();
    loadCatalog();
    ui->CatalogCombo->setCurrentIndex(shown.isValid() ? ui->CatalogCombo->findData(shown) : -1);
}

