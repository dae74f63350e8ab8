#include "kinds/tsg/TSGImportCmdDialog.h"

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
    kind.columnWidth = 120;
    kind.overwriteQuestionStart = QStringLiteral("Термостабилизационный элемент ");
    kind.rowDoneLine = QStringLiteral("\nИмпорт измерений для термостабилизационного элемента %1 завершен");
    kind.rowFailedLine = QStringLiteral("\nОшибка импорта измерений для термостабилизационного элемента %1");
    kind.makeReader = [](int index) { return std::make_unique<CsvColumnLineReader>(TSGImportTemplate(index)); };
    return kind;
}

} // namespace

TSGImportCmdDialog::TSGImportCmdDialog(QWidget* parent) : KindImportForm(tsgImportKind(), parent)
{
}
