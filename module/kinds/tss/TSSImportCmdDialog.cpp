#include "kinds/tss/TSSImportCmdDialog.h"

#include "measures/CsvColumnLineReader.h"
#include "ui_TSSImportCmdDialog.h"

namespace {

MeasureImportKind tssImportKind()
{
    MeasureImportKind kind;
    kind.windowTitle = QStringLiteral("Импорт измерений точек снегомерной съемки");
    kind.elementTable = QStringLiteral("tss_elements");
    kind.templateNames = QStringList{QStringLiteral("По умолчанию(*.csv)")};
    kind.valueCaptions = QStringList{QStringLiteral("Плотность снега"), QStringLiteral("Высота снега")};
    // The reasons of an incomplete row stand on one line.
    kind.validationSeparator = QStringLiteral(" ");
    kind.columnWidth = 120;
    kind.overwriteQuestionStart = QStringLiteral("Точка снегомерной съемки ");
    kind.rowDoneLine = QStringLiteral("\nИмпорт измерений для точки снегомерной съемки %1 завершен");
    kind.rowFailedLine = QStringLiteral("\nОшибка импорта измерений для точки снегомерной съемки %1");
    kind.makeReader = [](int index) { return std::make_unique<CsvColumnLineReader>(TSSImportTemplate(index)); };
    return kind;
}

} // namespace

TSSImportCmdDialog::TSSImportCmdDialog(QWidget* parent) : KindImportForm(tssImportKind(), parent)
{
}
