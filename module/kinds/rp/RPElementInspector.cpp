/*
 * Configures the shared inspector page for reference points: rpPageKind supplies the measurement
 * query, key and messages, and the constructor connects the page to its widgets.
 */
#include "kinds/rp/RPElementInspector.h"

#include "ui_RPElementInspector.h"

namespace {

InspectorPageKind rpPageKind()
{
    InspectorPageKind kind = inspectorTablesOf(QStringLiteral("rp"), ElementFamily::RP);
    kind.measuresQuery = QStringLiteral("select meas_rp_id from rp_meas where element_id=%1 order by date");
    kind.measKey = QStringLiteral("meas_rp_id");
    kind.reshowWrittenNumbers = true;
    kind.nameCheckFailed = QStringLiteral("Не удалось проверить имя:\n%1");
    kind.nameTaken = QStringLiteral("Изменяемое имя уже есть в базе");
    kind.typeRefused = QStringLiteral("Неизвестный тип элемента: %1");
    kind.updateFailed = QStringLiteral("Элемент %1 не обновлен:\n%2");
    return kind;
}

} // namespace

RPElementInspector::RPElementInspector(QWidget* parent)
    : KindInspectorPage(rpPageKind(), parent), ui(new Ui::RPElementInspectorClass)
{
    ui->setupUi(this);
    // Must follow setupUi, which creates the widgets collected here.
    setupPage(inspectorPageWidgetsOf(*ui));
}

// Defined here because unique_ptr needs the complete generated UI class to delete it, and the
// header only declares that class.
RPElementInspector::~RPElementInspector() = default;

