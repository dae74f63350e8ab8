/*
 * Describes the well's passport as data: ggsPassportKind starts from the ggs tables with the value
 * column meas, adds titles, captions, row labels and sheet messages, and the form base is built
 * from the result.
 */
#include "kinds/ggs/GGSElementPassport.h"

#include "ui_GGSElementPassport.h"

namespace {

PassportKind ggsPassportKind()
{
    PassportKind kind = passportTablesOf(QStringLiteral("ggs"), QStringLiteral("meas"));
    kind.titleEmpty = QStringLiteral("Паспорт гидрогеологической скважины.");
    kind.titleLoaded = QStringLiteral("Паспорт гидрогеологической скважины %1");
    kind.valueCaptions = QStringList{QStringLiteral("Уровень ГВ")};
    // The labels follow GGSInspectionRecord::passportCells(): seven flags, the overall result,
    // level, height, and then note and state. Change both orders together, or values will stand
    // beside the wrong labels.
    kind.inspectionRowLabels = QStringList{
        QStringLiteral("Маркировка имени"), QStringLiteral("Защитный кожух"), QStringLiteral("Крышка защитного кожуха"),
        QStringLiteral("Крышка ствола"), QStringLiteral("Утеплитель"), QStringLiteral("Наличие ледяной пробки "),
        QStringLiteral("Наличие воды в стволе"), QStringLiteral("Удовлетворительное состояние ГГС"),
        QStringLiteral("Уровень грунтовых вод, м"), QStringLiteral("Высота над землей(h), м"), QStringLiteral("Примечание"),
        QStringLiteral("Состояние")};
    kind.sheetCreated = QStringLiteral("Для ГГС  %1 успешно создана ведомость обследования");
    kind.sheetUpdated = QStringLiteral("Для  ГГС %1 обновлена ведомость обследования");
    kind.sheetCopied = QStringLiteral("Для ГГС %1 создана ведомость обследования");
    kind.sheetDeleted = QStringLiteral("Для ГГС %1 удалена ведомость обследования");
    return kind;
}

} // namespace

GGSElementPassport::GGSElementPassport(QWidget* parent)
    : KindPassportForm(ggsPassportKind(), parent)
{
}
