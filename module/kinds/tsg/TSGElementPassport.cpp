/*
 * Describes the stabiliser passport to the common form: its tables, titles, captions and load
 * query. The depth and catalogue fields are then given to the shared columns, which show, read and
 * compare them.
 */
#include "kinds/tsg/TSGElementPassport.h"

#include "core/ProjectContext.h"
#include "ui_TSGElementPassport.h"

#include <QRegularExpressionValidator>

namespace {

PassportKind tsgPassportKind()
{
    PassportKind kind = passportTablesOf(QStringLiteral("tsg"), QStringLiteral("env_temp, exchanger_temp"));
    kind.titleEmpty = QStringLiteral("Паспорт термостабилизационного элемента");
    kind.titleLoaded = QStringLiteral("Паспорт термостабилизационного элемента %1");
    // As in the inspector, catalog_id must directly follow e, since both are read by position.
    // Here the query starts with element_id and takes the id through %1.
    kind.loadQuery = QStringLiteral(
        "select element_id, type_id, element_name, state_id, position_id, x,y,z,h,e,catalog_id, row_version "
        "from tsg_elements where element_id=%1");
    // The captions stand in the order of the value columns named above: env_temp, then
    // exchanger_temp.
    kind.valueCaptions = QStringList{QStringLiteral("Температура воздуха"), QStringLiteral("Температура обменника")};
    // The first two labels match the two cells of TSGInspectionRecord::passportCells(); the note
    // and the state follow them.
    kind.inspectionRowLabels = QStringList{QStringLiteral("Целостность конструкции ТСГ"),
                                           QStringLiteral("Удовлетворительное состояние ТСГ"),
                                           QStringLiteral("Примечание"), QStringLiteral("Состояние")};
    kind.setSheetLines(QStringLiteral("Для ТСГ %1"));
    return kind;
}

} // namespace

TSGElementPassport::TSGElementPassport(QWidget* parent)
    : TSGConstructionColumns(tsgPassportKind(), parent)
{
    setConstructionFields(ui->EText, ui->CatalogList, 4);
    // The field is the validator's parent and deletes it. It limits what is typed, not what
    // setText() puts there.
    ui->EText->setValidator(new QRegularExpressionValidator(projectContext().numberPattern(), ui->EText));
    loadCatalogue();
}

bool TSGElementPassport::loadCatalogue()
{
    // Catalogue ids are unique: the list stands in id order.
    return showCatalogue(QStringLiteral("select catalog_id,name,note from tsg_catalog order by catalog_id,name"),
                         QStringLiteral("%1 -%2"));
}
