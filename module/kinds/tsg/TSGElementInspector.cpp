/*
 * Sets up the inspector page from a kind description and the shared depth and catalogue columns.
 * The constructor hands over the two fields, then fills the combo, and the catalogue dialog can
 * lead to a refill that keeps the entry on show.
 */
#include "kinds/tsg/TSGElementInspector.h"

#include "hostqt/qwinwidget.h"
#include "kinds/tsg/TSGCatalogForm.h"
#include "nrxhostgate/mainwnd.h"
#include "ui_TSGElementInspector.h"

namespace {

InspectorPageKind tsgPageKind()
{
    InspectorPageKind kind = titledInspectorTables(QStringLiteral("tsg"), ElementFamily::TSG,
                                                   QStringLiteral("Паспорт термостабилитзационного элемента"));
    // showExtraColumns reads the depth at one column and the catalogue id at the next, so e and
    // catalog_id must stay side by side in this order.
    kind.loadQuery = QStringLiteral(
        "select type_id, element_name, state_id, position_id, x,y,z,h,e,catalog_id, row_version from tsg_elements "
        "where element_id=$1");
    return kind;
}

} // namespace

TSGElementInspector::TSGElementInspector(QWidget* parent)
    : TSGConstructionColumns(tsgPageKind(), parent)
{
    // Must come before loadCatalog(), which fills the combo through the pointer stored here; that
    // pointer is null until then.
    setConstructionFields(ui->CoordE, ui->CatalogCombo, 3);
    loadCatalog();
    connect(ui->CatalogBTN, &QToolButton::clicked, this, &TSGElementInspector::openCatalog);
}

bool TSGElementInspector::loadCatalog()
{
    return showCatalogue(QStringLiteral("select catalog_id, name, note from tsg_catalog order by catalog_id,name"),
                         QStringLiteral("%1 - %2"));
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
    // Taken before the reload, because a successful read clears the combo and Qt then makes the
    // first added entry current. If the entry is gone, findData gives -1 and a write keeps the
    // loaded id.
    const QVariant shown = ui->CatalogCombo->currentIndex() < 0 ? QVariant() : ui->CatalogCombo->currentData();
    loadCatalog();
    ui->CatalogCombo->setCurrentIndex(shown.isValid() ? ui->CatalogCombo->findData(shown) : -1);
}

