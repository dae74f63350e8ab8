#include "kinds/tsg/TSGImportCmdDialog.h"

#include "core/ImportCommand.h"
#include "kinds/tsg/TSGMeasure.h"
#include "measures/CsvColumnLineReader.h"
#include "ui_TSGImportCmdDialog.h"

namespace {

MeasureImportKind tsgImportKind()
{
    MeasureImportKind kind;
    kind.windowTitle = QStringLiteral("Импорт измерений термостабилизационных элементов.");
    kind.elementTable = QStringLiteral("tsg_elements");
    kind.templateNames = QStringList{QStringLiteral("По умолчанию(*.csv)")};
    kind.valueCaptions = QStringList{QStringLiteral("Температура\n воздуха"), QStringLiteral("Температура\n теплообменника")};
    kind.validationSeparator = QStringLiteral("\n");
    kind.columnWidth = 160;
    kind.overwriteQuestionStart = QStringLiteral("Термостабилизационный элемент ");
    kind.rowDoneLine = QStringLiteral("\nИмпорт измерений для термостабилизационного элемента %1 завершен");
    kind.rowFailedLine = QStringLiteral("\nОшибка импорта измерений для термостабилизационного элемента %1");
    kind.makeReader = [](int index) { return std::make_unique<CsvColumnLineReader>(TSGImportTemplate(index)); };
    kind.makeRecord = [](const MeasureLookupSet& lookups) -> KindMeasure* { return new TSGMeasure(lookups); };
    kind.recordVariant = [](KindMeasure* record) { return QVariant::fromValue(static_cast<TSGMeasure*>(record)); };
    return kind;
}

} // namespace

TSGImportCmdDialog::TSGImportCmdDialog(QWidget* parent)
    : MeasureImportDialog(tsgImportKind(), parent), ui(new Ui::TSGImportCmdDialogClass)
{
    registerTSGMeasureMetaType();
    ui->setupUi(this);
    setupImport(measureImportWidgetsOf(*ui));
}

TSGImportCmdDialog::~TSGImportCmdDialog() = default;

void cmdImportTsgMeasure()
{
    runImportCommand([](QWidget* parent) { return new TSGImportCmdDialog(parent); });
}
