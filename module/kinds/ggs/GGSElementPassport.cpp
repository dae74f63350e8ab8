#include "kinds/ggs/GGSElementPassport.h"

#include "core/ProjectContext.h"
#include "measures/PassportPieces.h"
#include "kinds/ggs/GGSMeasureChartJK.h"
#include "ui_GGSElementPassport.h"

#include <memory>

namespace {

PassportKind ggsPassportKind()
{
    PassportKind kind = passportTablesOf(QStringLiteral("ggs"), QStringLiteral("meas"));
    kind.titleEmpty = QStringLiteral("Паспорт гидрогеологической скважины.");
    kind.titleLoaded = QStringLiteral("Паспорт гидрогеологической скважины %1");
    kind.valueCaptions = QStringList{QStringLiteral("Уровень ГВ")};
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

QStringList GGSElementPassport::inspectionCells(const KindInspectionRecord& base) const
{
    const auto& r = static_cast<const GGSInspectionRecord&>(base);
    return {yesNoText(r.namemarked), yesNoText(r.protectcase), yesNoText(r.casecover), yesNoText(r.ttcover), yesNoText(r.insulation),
            yesNoText(r.iceinpipe), yesNoText(r.waterinpipe), yesNoText(r.inspectresult), QString::number(r.meas, 'f', 2),
            QString::number(r.h, 'f', 2), r.note, projectContext().stateNotes().value(r.state_id)};
}

QPixmap GGSElementPassport::chartImage(const QList<KindMeasure*>& measures, const QSize& size)
{
    QMap<QDateTime, double> series;
    for (const KindMeasure* m : measures)
        series.insert(m->date, m->value(0));
    // Made for one picture and gone with it.
    GGSMeasureChartJK chart(this);
    chart.size = size;
    chart.plotter.resize(size);
    chart.setSeries(series);
    return chart.grabImage();
}
