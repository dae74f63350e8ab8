#include "kinds/dm/DMImportCmdDialog.h"

#include "core/ProjectContext.h"
#include "kinds/dm/DMImportTemplate.h"
#include "kinds/dm/DMMeasure.h"
#include "ui_DMImportCmdDialog.h"

namespace {

MeasureImportKind dmImportKind()
{
    MeasureImportKind kind = validatingImportKind();
    kind.windowTitle = QStringLiteral("Импорт измерений деформационных марок");
    kind.elementTable = QStringLiteral("dm_elements");
    kind.templateNames = QStringList{QStringLiteral("По умолчанию(*.csv)")};
    kind.valueCaptions = QStringList{QStringLiteral("Значение")};
    // The elevation as it will be stored, not six digits of it.
    kind.valueText = [](double value) { return measureValueText(value); };
    kind.refreshSeparator = QStringLiteral(" ");
    kind.overwriteQuestionStart = QStringLiteral("Деформационная марка ");
    kind.criterionHint = QStringLiteral("Критерий - \"Максимальная средняя осадка, см\" позиции марки; он задается в "
                                        "паспорте позиции (команда VELKA_POSITION_PROPS).");
    kind.rowDoneLine = QStringLiteral("\nИмпорт измерений для деформационной марки %1 завершен");
    kind.rowFailedLine = QStringLiteral("\nОшибка импорта измерений для деформационной марки %1");
    kind.commitFailedLine = QStringLiteral("\nОшибка записи в базу данных:\n%1");
    kind.makeReader = [](int index) { return std::make_unique<DMImportTemplate>(index); };
    setImportRecord<DMMeasure>(kind);
    kind.invalidData = [](const BaseMeasure& record) {
        return static_cast<const DMMeasure&>(record).validationState != DMValidationCorrect;
    };
    kind.invalidReason = [](const BaseMeasure& record) {
        return dmVerdictText(static_cast<const DMMeasure&>(record));
    };
    return kind;
}

} // namespace

DMImportCmdDialog::DMImportCmdDialog(QWidget* parent)
    : MeasureImportDialog(dmImportKind(), parent),
      ui(new Ui::DMImportCmdDialogClass),
      m_validator(projectContext().connection(), positionElements())
{
    registerDMMeasureMetaType();
    ui->setupUi(this);
    setupImport(measureImportWidgetsOf(*ui));
    setupCopyErrors(ui->CopyErrorsBtn);
}

DMImportCmdDialog::~DMImportCmdDialog() = default;

QList<DMMeasure*> DMImportCmdDialog::records() const
{
    return recordsAs<DMMeasure>();
}

bool DMImportCmdDialog::verdictOf(KindMeasure* record, bool complete, Verdict* verdict)
{
    auto* measure = static_cast<DMMeasure*>(record);
    const int state = complete ? m_validator.validate(measure) : DMValidationUnknown;
    measure->validationState = state;
    *verdict = {dmVerdictText(*measure), state};
    return true;
}

QString DMImportCmdDialog::counters() const
{
    return dmImportSummary(records());
}

void DMImportCmdDialog::readingStarts()
{
    m_validator.clearCache();
}

void DMImportCmdDialog::givingToAll()
{
    m_validator.clearCache();
    m_validator.prefetch(records());
}

bool DMImportCmdDialog::writesRow(KindMeasure* record) const
{
    // A row that is not correct is asked about, unless it is incomplete.
    return record->isValid() || static_cast<const DMMeasure*>(record)->validationState == DMValidationCorrect;
}
