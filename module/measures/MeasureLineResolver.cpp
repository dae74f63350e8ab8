#include "measures/MeasureLineResolver.h"

#include "measures/BaseMeasure.h"

void MeasureLineResolver::resolve(BaseMeasure& record, const QString& name, const QDateTime& date,
                                  const QString& serial)
{
    record.elementName = name;
    resolveText(m_elements, name, &record.elementId, &record.elementIndex,
                [&record, &name] { return record.setElementByName(name); });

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

    record.deviceSerial = serial;
    resolveText(m_devices, serial, &record.deviceId, &record.deviceIndex,
                [&record, &serial] { return record.setDeviceBySerial(serial); });
}

void MeasureLineResolver::resolveText(QHash<QString, Hit>& cache, const QString& text, int* id, int* index,
                                      const std::function<int()>& ask)
{
    auto hit = cache.constFind(text);
    if (hit == cache.constEnd()) {
        Hit fresh;
        const int before = *id;
        fresh.found = ask() == 0;
        fresh.id = *id;
        fresh.index = *index;
        *id = before;
        hit = cache.insert(text, fresh);
    }
    if (hit->found) {
        *id = hit->id;
        *index = hit->index;
    }
}
