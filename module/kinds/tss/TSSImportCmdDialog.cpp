/*
 * Describes the import of snow densities and heights to the common import form, which is given the
 * texts, captions and reader factory through its constructor. The density caption comes before the
 * height caption.
 */
#include "kinds/tss/TSSImportCmdDialog.h"

#include "measures/CsvColumnLineReader.h"
#include "ui_TSSImportCmdDialog.h"

namespace {

MeasureImportKind tssImportKind()
{
    MeasureImportKind kind = namedImportKind(
        {}, {QStringLiteral("Импорт измерений точек снегомерной съемки"), QStringLiteral("tss_elements"),
             QStringLiteral("Точка снегомерной съемки"), QStringLiteral("точки снегомерной съемки")},
        {QStringLiteral("Плотность снега"), QStringLiteral("Высота снега")});
    // The reasons of an incomplete row stand on one line.
    kind.validationSeparator = QStringLiteral(" ");
    kind.columnWidth = 120;
    // The index chooses the template, and each call hands a new reader to the caller.
    kind.makeReader = [](int index) { return std::make_unique<CsvColumnLineReader>(TSSImportTemplate(index)); };
    return kind;
}

} // namespace

TSSImportCmdDialog::TSSImportCmdDialog(QWidget* parent) : KindImportForm(tssImportKind(), parent)
{
}
