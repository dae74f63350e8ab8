/*
 * Describes the mark's passport to the shared base: tables, captions and queries go in through a
 * PassportKind, and the overrides supply inspection cells, the chart picture and value texts. The
 * chart is rebuilt from the measurements handed in at each call, and m_chart keeps the last one
 * built. The first elevation of the series becomes its zero, and the trend is computed from those
 * shifted values.
 */
#include "kinds/dm/DMElementPassport.h"
#include "core/DateText.h"

#include "core/ProjectContext.h"
#include "core/ReadingOrder.h"
#include "kinds/dm/DMDeformationChartJK.h"
#include "kinds/dm/DMElementInspector.h"
#include "kinds/dm/PolynomialTrend.h"
#include "measures/KindMeasure.h"
#include "measures/PassportPieces.h"
#include "ui_DMElementPassport.h"

#include <cmath>

namespace {

PassportKind dmPassportKind()
{
    PassportKind kind = passportTablesOf(QStringLiteral("dm"), QStringLiteral("meas"));
    kind.titleLoaded = QStringLiteral("Паспорт деформационной марки %1");
    kind.measKey = QStringLiteral("meas_dm_id");
    kind.measuresQuery = QStringLiteral(
        "select meas_dm_id, cycle_id, device_id, date,  meas from dm_meas where element_id=%1 order by ")
        + readingOrder(QStringLiteral("meas_dm_id"));
    kind.lookupsWholeTable = true;
    kind.valueCaptions = QStringList{QStringLiteral("Абсолютная \n отметка")};
    // These eight labels stand in the order of the eight cells that inspectionCells returns; a row
    // added or moved in one list needs the same change in the other, or values appear under the
    // wrong label.
    kind.inspectionRowLabels = QStringList{
        QStringLiteral("Маркировка номера"), QStringLiteral("Маркикировка марки"),
        QStringLiteral("Целостность конструкции ДМ"), QStringLiteral("Установка рейки"), QStringLiteral("Высокая рейка"),
        QStringLiteral("Удовлетворительное состояние ДМ"), QStringLiteral("Примечание"), QStringLiteral("Состояние")};
    kind.setSheetLines(QStringLiteral("Для деформационной марки %1"));
    kind.nameTakenOnWrite = QStringLiteral("Такое имя уже есть в базе данных");
    kind.updateFailed = QStringLiteral("Ошибка записи в базу данных:\n%2");
    kind.sheetsTakeElementState = true;
    return kind;
}

} // namespace

DMElementPassport::DMElementPassport(QWidget* parent)
    : KindPassport(dmPassportKind(), parent), ui(new Ui::DMElementPassportClass)
{
    ui->setupUi(this);
    setupPassport(passportWidgetsOf(*ui));
    for (QLabel* label : {ui->AbrisLabel, ui->PhotoLabel, ui->ColumnLabel})
        label->setScaledContents(true);
}

DMElementPassport::~DMElementPassport() = default;

QStringList DMElementPassport::inspectionCells(const KindInspectionRecord& base) const
{
    const auto& s = static_cast<const DMInspectionRecord&>(base);
    return {yesNoText(s.marknumber), yesNoText(s.markmark), yesNoText(s.constructintegrity), yesNoText(s.railset),
            yesNoText(s.h_railset), yesNoText(s.inspectresult), s.note, projectContext().stateNotes().value(s.state_id)};
}

// Points are keyed by day in a sorted map, so the list's order does not matter except within one
// day: there the later entry replaces the earlier. The picture is null when no measurement has
// both a finite value and a date.
QPixmap DMElementPassport::chartImage(const QList<KindMeasure*>& measures, const QSize& size)
{
    QMap<QDateTime, double> series;
    for (const KindMeasure* m : measures) {
        const double meas = m->value(0);
        // A measurement without an elevation is not a point of the settlement;
        // one without a date stands at the middle day of its cycle, as the
        // imports date it, not at 1970 as the first point of the series.
        const QDateTime date = datetext::localDay(m->date.isValid() ? m->date.date() : m->cycleMidDate().date());
        if (std::isfinite(meas) && date.isValid())
            series.insert(date, meas);
    }
    if (series.isEmpty())
        return QPixmap();
    // Copied before the loop, because the loop turns the map's own first value into 0. Elevations
    // 10.005, 10.003 and 10.000 become 0, -0.002 and -0.005.
    const double first = series.first();
    for (double& v : series)
        v -= first;

    delete m_chart;  // one chart at a time
    m_chart = new DMDeformationChartJK(this);
    m_chart->size = size;
    m_chart->plotter.resize(size);
    m_chart->setSeries(series);
    // Counts days, not measurements: three readings taken on two days make two points and get no
    // trend.
    if (series.size() > 2) {
        PolynomialTrend trend;
        trend.setData(series);
        const QDateTime from = series.firstKey();
        const qint64 span = from.msecsTo(series.lastKey());
        // The end passed to the trend lies half the series' span after the last point: for points
        // from 1 to 11 January, a span of ten days, it is 16 January.
        m_chart->setTrend(trend.evaluate(1, from, series.lastKey().addMSecs(span / 2), 100));
    }
    return m_chart->grabImage();
}

QString DMElementPassport::valueText(int, double value) const
{
    // A value that is not finite gives an empty text.
    return std::isfinite(value) ? measureValueText(value) : QString();  // as measured, never rounded
}

QPixmap DMElementPassport::scaledPicture(const QPixmap& picture, const QSize&) const
{
    return picture;
}

void DMElementPassport::refreshPage(QWidget* widget, int)
{
    // Widgets that are no DM page fail the cast and are left alone.
    if (auto* page = dynamic_cast<DMElementInspector*>(widget))
        page->loadElement(page->elementId());
}
