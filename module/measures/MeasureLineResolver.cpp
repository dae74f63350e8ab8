#include "measures/MeasureLineResolver.h"

#include "measures/BaseMeasure.h"

void MeasureLineResolver::resolve(BaseMeasure& record, const QString& name, const QDateTime& date,
                                  const QString& serial)
{
    auto element = m_elements.constFind(name);
    if (element == m_elements.constEnd()) {
        Hit hit;
        const int before = record.elementId;
        hit.found = record.setElementByName(name) == 0;
        hit.id = record.elementId;
        hit.index = record.elementIndex;
        record.elementId = before;
        element = m_elements.insert(name, hit);
    }
    record.elementName = name;
    if (element->found) {
        record.elementId = element->id;
        record.elementIndex = element->index;
    }

    // A line without a date finds no cycle (and asks the server nothing).
    if (date.isValid()) {
        const qint64 day = date.date().toJulianDay();
        auto cycle = m_cycles.constFind(day);
        if (cycle == m_cycles.constEnd()) {
            Hit hit;
            hit.found = record.setCycleByDate(date) == 0;
            hit.id = record.cycleId;
            hit.index = record.cycleIndex;
            cycle = m_cycles.insert(day, hit);
        }
        record.cycleId = cycle->found ? cycle->id : -1;
        if (cycle->found)
            record.cycleIndex = cycle->index;
        record.date = date;
    }

    auto device = m_devices.constFind(serial);
    if (device == m_devices.constEnd()) {
        Hit hit;
        const int before = record.deviceId;
        hit.found = record.setDeviceBySerial(serial) == 0;
        hit.id = record.deviceId;
        hit.index = record.deviceIndex;
        record.deviceId = before;
        device = m_devices.insert(serial, hit);
    }
    record.deviceSerial = serial;
    if (device->found) {
        record.deviceId = device->id;
        record.deviceIndex = device->index;
    }
}
