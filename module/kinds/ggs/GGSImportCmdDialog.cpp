/*
 * Configures the level import: its texts, the ggs_elements table, one value column and the factory
 * for its file reader.
 */
#include "kinds/ggs/GGSImportCmdDialog.h"

#include "kinds/ggs/GGSImportTemplate.h"
#include "ui_GGSImportCmdDialog.h"

namespace {

MeasureImportKind ggsImportKind()
{
    MeasureImportKind kind = namedImportKind(
        {}, {QStringLiteral("Импорт измерений гидрогеологических скважин"), QStringLiteral("ggs_elements"),
             QStringLiteral("Гидрогеологическая скважина"), QStringLiteral("гидрогеологической скважины")},
        {QStringLiteral("Уровень воды")});
    kind.validationSeparator = QStringLiteral("\n");
    // Each call makes a new reader, so the date a reader carries between lines starts out empty.
    kind.makeReader = [](int index) { return std::make_unique<GGSImportTemplate>(index); };
    return kind;
}

} // namespace

GGSImportCmdDialog::GGSImportCmdDialog(QWidget* parent) : KindImportForm(ggsImportKind(), parent)
{
}
