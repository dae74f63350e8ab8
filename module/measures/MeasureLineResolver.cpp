#include "measures/MeasureLineResolver.h"

#include "measures/BaseMeasure.h"

#include <algorithm>
#include <numeric>

void MeasureLineResolver::resolve(BaseMeasure& record, const QString& name, const QDateTime& date,
                                  const QString& serial)
{
    // A name spelt as an element's is that element's, and the line takes the
    // element's own text: nothing of it is kept a name. Only a name spelt
    // otherwise is looked for among the lookalikes, once, and remembered.
    const int exact = exactIndex(record, name);
    if (exact >= 0) {
        record.elementId = record.elements().at(exact).id;
        record.elementIndex = exact;
        record.elementName = record.elements().at(exact).text;
    } else {
        const auto element = resolveText(m_elements, name, &record.elementId, &record.elementIndex, [this, &record, &name] {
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

    int deviceIndex = 0;  // the record finds it from its device
    record.deviceSerial = resolveText(m_devices, serial, &record.deviceId, &deviceIndex,
                                      [&record, &serial] { return record.setDeviceBySerial(serial); })
                              .key();
}

int MeasureLineResolver::exactIndex(const BaseMeasure& record, const QString& name)
{
    const LookupList& elements = record.elements();
    if (!m_namesIndexed) {
        m_namesIndexed = true;
        m_byName.resize(size_t(elements.size()));
        std::iota(m_byName.begin(), m_byName.end(), 0);
        // Stable: of elements of one name the first in the list comes first,
        // the one setElementByName finds.
        std::stable_sort(m_byName.begin(), m_byName.end(),
                         [&elements](int a, int b) { return elements.at(a).text < elements.at(b).text; });
    }
    const auto at = std::lower_bound(m_byName.cbegin(), m_byName.cend(), name,
                                     [&elements](int index, const QString& text) { return elements.at(index).text < text; });
    return at != m_byName.cend() && elements.at(*at).text == name ? *at : -1;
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
