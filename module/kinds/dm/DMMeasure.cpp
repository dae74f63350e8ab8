#include "kinds/dm/DMMeasure.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"

#include <limits>

namespace {

const QString kMeasTable = QStringLiteral("dm_meas");
const QString kIdColumn = QStringLiteral("meas_dm_id");
const QString kElementTable = QStringLiteral("dm_elements");

} // namespace

DMMeasure::DMMeasure()
    : BaseMeasure(kMeasTable, kIdColumn, kElementTable), meas(std::numeric_limits<double>::infinity())
{
}

DMMeasure::DMMeasure(const LookupList& elements, const LookupList& devices, const LookupList& performers,
                     const LookupList& cycles)
    : BaseMeasure(kMeasTable, kIdColumn, kElementTable, elements, devices, performers, cycles),
      meas(std::numeric_limits<double>::infinity())
{
}

DMMeasure::DMMeasure(const MeasureLookupSet& lookups)
    : BaseMeasure(kMeasTable, kIdColumn, kElementTable, lookups), meas(std::numeric_limits<double>::infinity())
{
}

int DMMeasure::load(int measId)
{
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("select element_id, cycle_id,device_id, date ,  meas, performer_id from dm_meas where meas_dm_id=%1")
            .arg(measId));
    if (!r.tuplesOk() || r.rows() < 1)
        return MeasureLookupNoId;
    const int element = r.toInt(0, 0);
    setElementById(element);
    setCycleById(r.toInt(0, 1));
    setDeviceById(r.toInt(0, 2));
    date = QDateTime(QDate::fromString(r.text(0, 3), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    meas = r.text(0, 4).toDouble();
    setPerformerById(r.toInt(0, 5));
    this->measId = measId;
    elementId = element;
    return MeasureLookupDone;
}

QString DMMeasure::rowColumns() const
{
    return QStringLiteral("element_id,cycle_id,device_id,date,meas,performer_id");
}

QString DMMeasure::rowValues() const
{
    return QStringLiteral("%1,%2,%3,'%4',%5,%6")
        .arg(elementId)
        .arg(cycleId)
        .arg(deviceId)
        .arg(date.date().toString(QStringLiteral("yyyy-MM-dd")))
        .arg(QString::number(meas, 'f', 4))
        .arg(performerId);
}

QString DMMeasure::insertSql()
{
    if (elementId == -1 || deviceId == -1 || cycleId == -1 || performerId == -1) {
        valid = false;
        return QString();
    }
    valid = true;
    return QStringLiteral("INSERT INTO dm_meas (") + rowColumns() + QStringLiteral(") VALUES (") +
           rowValues() + QStringLiteral(") RETURNING meas_dm_id");
}

QString DMMeasure::updateSql(int measId)
{
    return QStringLiteral("UPDATE dm_meas SET (") + rowColumns() + QStringLiteral(") = (") +
           rowValues() + QStringLiteral(") WHERE meas_dm_id=") + QString::number(measId);
}

void registerDMMeasureMetaType()
{
    qRegisterMetaType<DMMeasure*>("DMMeasure*");
}
