/*
 * Describes the import of stabiliser temperatures to the common import form: its texts, value
 * captions, column width and the reader for a chosen template. The description is built first and
 * passed to the base constructor, which does the rest.
 */
#include "kinds/tsg/TSGImportCmdDialog.h"

#include "measures/CsvColumnLineReader.h"
#include "ui_TSGImportCmdDialog.h"

namespace {

MeasureImportKind tsgImportKind()
{
    MeasureImportKind kind = namedImportKind(
        {}, {QStringLiteral("Импорт измерений термостабилизационных элементов."), QStringLiteral("tsg_elements"),
             QStringLiteral("Термостабилизационный элемент"), QStringLiteral("термостабилизационного элемента")},
        {QStringLiteral("Температура\n воздуха"), QStringLiteral("Температура\n теплообменника")});
    // The reasons of an incomplete row stand on separate lines.
    kind.validationSeparator = QStringLiteral("\n");
    kind.columnWidth = 120;
    // Each call makes a new reader for the template of that index, owned by the caller.
    kind.makeReader = [](int index) { return std::make_unique<CsvColumnLineReader>(TSGImportTemplate(index)); };
    return kind;
}

} // namespace

TSGImportCmdDialog::TSGImportCmdDialog(QWidget* parent) : KindImportForm(tsgImportKind(), parent)
{
}
