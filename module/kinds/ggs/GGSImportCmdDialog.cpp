#include "kinds/ggs/GGSImportCmdDialog.h"

#include "kinds/ggs/GGSImportTemplate.h"
#include "kinds/ggs/GGSMeasure.h"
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
    kind.makeRecord = [](const MeasureLookupSet& lookups) -> KindMeasure* { return new GGSMeasure(lookups); };
    kind.recordVariant = [](KindMeasure* record) {
        return QVariant::fromValue(static_cast<GGSMeasure*>(record));
    };
    return kind;
}

} // namespace

GGSImportCmdDialog::GGSImportCmdDialog(QWidget* parent)
    : MeasureImportDialog(ggsImportKind(), parent), ui(new Ui::GGSImportCmdDialogClass)
{
    registerGGSMeasureMetaType();
    ui->setupUi(this);
    setupImport(measureImportWidgetsOf(*ui));
}

GGSImportCmdDialog::~GGSImportCmdDialog() = default;
