#include "kinds/tss/TSSElementPassport.h"

#include "ui_TSSElementPassport.h"

namespace {

PassportKind tssPassportKind()
{
    PassportKind kind = passportTablesOf(QStringLiteral("tss"), QStringLiteral("meas_density, meas_heigth"));
    kind.titleEmpty = QStringLiteral("Паспорт точки снегомерной съемки");
    kind.titleLoaded = QStringLiteral("Паспорт точки снегомерной съемки  %1");
    kind.valueCaptions = QStringList{QStringLiteral("Плотность СП"), QStringLiteral("Высота СП")};
    // The last letter of the first label is a Latin C, as the sheets have always shown it.
    kind.inspectionRowLabels = QStringList{QStringLiteral("Удовлетворительное состояние ТСC"),
                                           QStringLiteral("Примечание"), QStringLiteral("Состояние")};
    kind.setSheetLines(QStringLiteral("Для точки снегомерной съемки %1"));
    return kind;
}

} // namespace

TSSElementPassport::TSSElementPassport(QWidget* parent)
    : KindPassportForm(tssPassportKind(), parent)
{
}
