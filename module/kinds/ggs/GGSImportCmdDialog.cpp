#include "kinds/ggs/GGSImportCmdDialog.h"

#include "kinds/ggs/GGSImportTemplate.h"
#include "ui_GGSImportCmdDialog.h"

namespace {

MeasureImportKind ggsImportKind()
{
    MeasureImportKind kind;
    kind.windowTitle = QStringLiteral("Импорт измерений гидрогеологических скважин");
    kind.elementTable = QStringLiteral("ggs_elements");
    kind.templateNames = QStringList{QStringLiteral("По умолчанию(*.csv)")};
    kind.valueCaptions = QStringList{QStringLiteral("Уровень воды")};
    kind.validationSeparator = QStringLiteral("\n");
    kind.columnWidth = 160;
    kind.overwriteQuestionStart = QStringLiteral("Гидрогеологическая скважина ");
    kind.rowDoneLine = QStringLiteral("\nИмпорт измерений для гидрогеологической скважины %1 завершен");
    kind.rowFailedLine = QStringLiteral("\nОшибка импорта измерений для гидрогеологической скважины %1");
    kind.makeReader = [](int index) { return std::make_unique<GGSImportTemplate>(index); };
    return kind;
}

} // namespace

GGSImportCmdDialog::GGSImportCmdDialog(QWidget* parent) : KindImportForm(ggsImportKind(), parent)
{
}
