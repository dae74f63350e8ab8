#include "kinds/rp/RPMeasure.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"

#include <cmath>
#include <limits>

namespace {

const MeasureTableSpec kSpec{
    QStringLiteral("rp_meas"), QStringLiteral("meas_rp_id"), QStringLiteral("rp_elements"),
    {QStringLiteral("meas"), QStringLiteral("precis")},
    QStringLiteral("select element_id, cycle_id,device_id, date ,  meas, precis, performer_id from rp_meas "
                   "where meas_rp_id=%1")};
constexpr double kNoValue = std::numeric_limits<double>::infinity();

} // namespace

RPMeasure::RPMeasure() : KindMeasure(kSpec), meas(kNoValue), precis(kNoValue)
{
}

RPMeasure::RPMeasure(const LookupList& elements, const LookupList& devices, const LookupList& performers,
                     const LookupList& cycles)
    : KindMeasure(kSpec, elements, devices, performers, cycles),
      meas(kNoValue),
      precis(kNoValue)
{
}

RPMeasure::RPMeasure(const MeasureLookupSet& lookups)
    : KindMeasure(kSpec, lookups), meas(kNoValue), precis(kNoValue)
{
}

int RPMeasure::load(int measId)
{
    const sql::Result r = sql::exec(projectContext().connection(), kSpec.loadQuery.arg(measId));
    if (!r.tuplesOk() || r.rows() < 1)
        return MeasureLookupNoId;
    setElementById(r.toInt(0, 0));
    setCycleById(r.toInt(0, 1));
    setDeviceById(r.toInt(0, 2));
    date = QDateTime(QDate::fromString(r.text(0, 3), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    meas = r.toDouble(0, 4);
    precis = r.toDouble(0, 5);
    setPerformerById(r.toInt(0, 6));
    this->measId = measId;
    return MeasureLookupDone;
}

// The precision keeps six decimals, the elevation four.
QString RPMeasure::rowValues() const
{
    return QStringLiteral("%1,%2,%3,'%4',%5,%6,%7")
        .arg(elementId)
        .arg(cycleId)
        .arg(deviceId)
        .arg(date.date().toString(QStringLiteral("yyyy-MM-dd")))
        .arg(QString::number(meas, 'f', 4))
        .arg(QString::number(precis, 'f', 6))
        .arg(performerId);
}

bool RPMeasure::hasWritableValues() const
{
    return std::isfinite(meas) && std::isfinite(precis) && date.date().isValid();
}

QString RPMeasure::insertSql()
{
    if (elementId == -1 || deviceId == -1 || cycleId == -1 || performerId == -1) {
        valid = false;
        return QString();
    }
    valid = true;
    if (!hasWritableValues())
        return QString();
    return QStringLiteral("INSERT INTO rp_meas (") + rowColumns() + QStringLiteral(") VALUES (") +
           rowValues() + QStringLiteral(") RETURNING meas_rp_id");
}

QString RPMeasure::updateSql(int measId)
{
    if (!hasWritableValues())
        return QString();
    return QStringLiteral("UPDATE rp_meas SET (") + rowColumns() + QStringLiteral(") = (") +
           rowValues() + QStringLiteral(") WHERE meas_rp_id=") + QString::number(measId);
}

void registerRPMeasureMetaType()
{
    qRegisterMetaType<RPMeasure*>("RPMeasure*");
}
