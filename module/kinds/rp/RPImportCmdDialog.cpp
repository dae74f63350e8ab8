#include "kinds/rp/RPImportCmdDialog.h"

#include "kinds/rp/RPMeasure.h"
#include "kinds/rp/RPMeasureImport.h"
#include "measures/CsvColumnLineReader.h"
#include "ui_RPImportCmdDialog.h"

#include <cmath>

namespace {

MeasureImportKind rpImportKind()
{
    MeasureImportKind kind;
    kind.windowTitle = QStringLiteral("Импорт измерений реперов");
    kind.elementTable = QStringLiteral("rp_elements");
    kind.templateNames = QStringList{QStringLiteral("По умолчанию(*.csv)")};
    kind.valueCaptions = QStringList{QStringLiteral("Измерение"), QStringLiteral("Точность")};
    kind.validationSeparator = QStringLiteral(" ");
    kind.columnWidth = 160;
    const MeasureImportRun::Texts texts = rpImportTexts();
    kind.overwriteQuestionStart = QStringLiteral("Репер ");
    kind.rowDoneLine = texts.rowDone;
    kind.rowFailedLine = texts.rowFailed;
    kind.commitFailedLine = texts.commitFailed;
    kind.makeReader = [](int index) { return std::make_unique<CsvColumnLineReader>(RPImportTemplate(index)); };
    setImportRecord<RPMeasure>(kind);
    // A row without an elevation is one without data; the precision does not count.
    kind.hasData = [](const KindMeasure* record) { return std::isfinite(record->value(0)); };
    kind.emptySeparatorKeepsLast = false;
    return kind;
}

} // namespace

RPImportCmdDialog::RPImportCmdDialog(QWidget* parent)
    : MeasureImportDialog(rpImportKind(), parent), ui(new Ui::RPImportCmdDialogClass)
{
    registerRPMeasureMetaType();
    ui->setupUi(this);
    setupImport(measureImportWidgetsOf(*ui));
}

RPImportCmdDialog::~RPImportCmdDialog() = default;

QList<RPMeasure*> RPImportCmdDialog::records() const
{
    return recordsAs<RPMeasure>();
}
