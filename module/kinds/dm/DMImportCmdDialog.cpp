/*
 * Sets up the shared import form for this kind and joins it to a DMImportValidator that judges the
 * rows. Before a pass over all rows the validator is cleared and prefetches their earlier
 * measurements; once the rows are redrawn, it gives those up. The verdict itself stays in each
 * record, where the summary and the choice of rows to write read it.
 */
#include "kinds/dm/DMImportCmdDialog.h"

#include "core/ProjectContext.h"
#include "kinds/dm/DMImportTemplate.h"
#include "kinds/dm/DMMeasure.h"
#include "ui_DMImportCmdDialog.h"

namespace {

MeasureImportKind dmImportKind()
{
    MeasureImportKind kind = namedImportKind(
        validatingImportKind(),
        {QStringLiteral("Импорт измерений деформационных марок"), QStringLiteral("dm_elements"),
         QStringLiteral("Деформационная марка"), QStringLiteral("деформационной марки")},
        {QStringLiteral("Значение")});
    // The elevation as it will be stored, not six digits of it.
    kind.valueText = [](double value) { return measureValueText(value); };
    kind.refreshSeparator = QStringLiteral(" ");
    kind.criterionHint = QStringLiteral("Критерий - \"Максимальная средняя осадка, см\" позиции марки; он задается в "
                                        "паспорте позиции (команда VELKA_POSITION_PROPS).");
    kind.commitFailedLine = QStringLiteral("\nОшибка записи в базу данных:\n%1");
    kind.makeReader = [](int index) { return std::make_unique<DMImportTemplate>(index); };
    kind.invalidData = [](const BaseMeasure& record) {
        return static_cast<const DMMeasure&>(record).validationState != DMValidationCorrect;
    };
    kind.invalidReason = [](const BaseMeasure& record) {
        return dmVerdictWithWhy(static_cast<const DMMeasure&>(record));
    };
    return kind;
}

} // namespace

// The validator keeps the connection and the element map by pointer, so both must stay valid as
// long as rows can be validated.
DMImportCmdDialog::DMImportCmdDialog(QWidget* parent)
    : KindImportForm(dmImportKind(), parent), m_validator(projectContext().connection(), positionElements())
{
    setupCopyErrors(ui->CopyErrorsBtn);
}

bool DMImportCmdDialog::verdictOf(KindMeasure* record, bool complete, Verdict* verdict)
{
    auto* measure = static_cast<DMMeasure*>(record);
    // An incomplete row is not sent to the validator and costs no query.
    const int state = complete ? m_validator.validate(measure) : DMValidationUnknown;
    measure->validationState = state;
    // Set on every call, so a row judged again after a refusal loses the old reason.
    measure->setUnreadWhy(state == DMValidationUnread ? m_validator.unreadWhy() : QString());
    *verdict = {dmVerdictWithWhy(*measure), state};
    return true;
}

QString DMImportCmdDialog::counters() const
{
    return dmImportSummary(MeasureImportDialog::records());
}

void DMImportCmdDialog::readingStarts()
{
    m_validator.clearCache();
}

void DMImportCmdDialog::givingToAll()
{
    // Clearing comes first: with an earlier refusal still set, prefetch would read nothing, and
    // pairs already known would keep their old values.
    m_validator.clearCache();
    m_validator.prefetch(records());
}

void DMImportCmdDialog::allRowsRedrawn()
{
    // Criteria and a refusal are kept. A row judged after this has its position index rebuilt and
    // its previous measurement asked for singly.
    m_validator.releaseRows();
}

bool DMImportCmdDialog::writesRow(KindMeasure* record) const
{
    // A row that is not correct is asked about, unless it is incomplete.
    return record->isValid() || static_cast<const DMMeasure*>(record)->validationState == DMValidationCorrect;
}
