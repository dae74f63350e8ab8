#include "kinds/rp/RPImportCmdDialog.h"

#include "kinds/rp/RPMeasure.h"
#include "kinds/rp/RPMeasureImport.h"
#include "measures/CsvColumnLineReader.h"
#include "ui_RPImportCmdDialog.h"

#include <cmath>

namespace {

MeasureImportKind rpImportKind()
{
    MeasureImportKind kind = namedImportKind({}, {QStringLiteral("Импорт измерений реперов"), QStringLiteral("rp_elements"),
                                                  QStringLiteral("Репер"), QStringLiteral("репера")},
                                             {QStringLiteral("Измерение"), QStringLiteral("Точность")});
    kind.validationSeparator = QStringLiteral(" ");
    // The closing lines of the RP import run (RPMeasureImport), whose database error reads otherwise.
    const MeasureImportRun::Texts texts = rpImportTexts();
    kind.rowDoneLine = texts.rowDone;
    kind.rowFailedLine = texts.rowFailed;
    kind.commitFailedLine = texts.commitFailed;
    kind.makeReader = [](int index) { return std::make_unique<CsvColumnLineReader>(RPImportTemplate(index)); };
    // A row without an elevation is one without data; the precision does not count.
    kind.hasData = [](const KindMeasure* record) { return std::isfinite(record->value(0)); };
    kind.emptySeparatorKeepsLast = false;
    return kind;
}

} // namespace

RPImportCmdDialog::RPImportCmdDialog(QWidget* parent) : KindImportForm(rpImportKind(), parent)
{
}
