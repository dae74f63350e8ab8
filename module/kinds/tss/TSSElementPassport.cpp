#include "kinds/tss/TSSElementPassport.h"

#include "ui_TSSElementPassport.h"

namespace {

PassportKind tssPassportKind()
{
    PassportKind kind = passportTablesOf(QStringLiteral("tss"), QStringLiteral("meas_density, meas_heigth"));
    kind.titleEmpty = QStringLiteral("TSSElementPassport");
    kind.titleLoaded = QStringLiteral("Паспорт точки снегомерной съемки  %1");
    kind.valueCaptions = QStringList{QStringLiteral("Плотность СП"), QStringLiteral("Высота СП")};
    // The last letter of the first label is a Latin C, as the sheets have always shown it.
    kind.inspectionRowLabels = QStringList{QStringLiteral("Удовлетворительное состояние ТСC"),
                                           QStringLiteral("Примечание"), QStringLiteral("Состояние")};
    kind.sheetCreated = QStringLiteral("Для точки снегомерной съемки %1 успешно создана ведомость обследования");
    kind.sheetUpdated = QStringLiteral("Для точки снегомерной съемки %1 обновлена ведомость обследования");
    kind.sheetCopied = QStringLiteral("Для точки снегомерной съемки %1 создана ведомость обследования");
    kind.sheetDeleted = QStringLiteral("Для точки снегомерной съемки %1 удалена ведомость обследования");
    return kind;
}

} // namespace

TSSElementPassport::TSSElementPassport(QWidget* parent)
    : KindPassportForm(tssPassportKind(), parent)
{
}
