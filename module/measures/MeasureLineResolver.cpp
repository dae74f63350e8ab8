#include "measures/MeasureLineResolver.h"

#include "measures/BaseMeasure.h"

void MeasureLineResolver::resolve(BaseMeasure& record, const QString& name, const QDateTime& date,
                                  const QString& serial)
{
    const auto element = resolveText(m_elements, name, &record.elementId, &record.elementIndex, [this, &record, &name] {
        const int index = exactNames(record).value(name, -1);
        if (index >= 0) {
            record.elementId = record.elements().at(index).id;
            record.elementIndex = index;
            return int(MeasureLookupDone);
        }
        ++m_elementScans;
        return record.setElementByName(name);
    });
    // The lines of one name share one text: the element's own when it is
    // spelt alike, otherwise the first line's.
    if (element->found && record.elementIndex >= 0 && record.elementIndex < record.elements().size()
        && record.elements().at(record.elementIndex).text == element.key())
        record.elementName = record.elements().at(record.elementIndex).text;
    else
        record.elementName = element.key();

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

    int deviceIndex = 0;  // the record finds it from its device
    record.deviceSerial = resolveText(m_devices, serial, &record.deviceId, &deviceIndex,
                                      [&record, &serial] { return record.setDeviceBySerial(serial); })
                              .key();
}

const QHash<QString, int>& MeasureLineResolver::exactNames(const BaseMeasure& record)
{
    if (!m_namesIndexed) {
        m_namesIndexed = true;
        const LookupList& elements = record.elements();
        m_exactNames.reserve(elements.size());
        // The first element of a name is the one setElementByName finds.
        for (int i = elements.size() - 1; i >= 0; --i)
            m_exactNames.insert(elements.at(i).text, i);
    }
    return m_exactNames;
}

MeasureLineResolver::Known MeasureLineResolver::resolveText(QHash<QString, Hit>& cache, const QString& text, int* id,
                                                            int* index, const std::function<int()>& ask)
{
    auto hit = cache.constFind(text);
    if (hit == cache.constEnd()) {
        Hit fresh;
        const int before = *id;
        fresh.found = ask() == 0;
        fresh.id = *id;
        fresh.index = *index;
        *id = before;
        // Kept as long as the text, not with the room a split line's field may have.
        hit = cache.insert(QString(text.constData(), text.size()), fresh);
    }
    if (hit->found) {
        *id = hit->id;
        *index = hit->index;
    }
    return hit;
}
