#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <vector>

class BaseMeasure;

// Resolves the name, date and serial of an import's file lines against a
// record's lookup lists as BaseMeasure's setElementByName, setCycleByDate and
// setDeviceBySerial do, each distinct text or date once per read: a file that
// names a thousand points a hundred times over compares each name once, and
// asks the server at most once per date outside the cached cycle ranges.
// An element named exactly is found through an index of the list's names,
// built once, so that a file naming every element of a large position costs
// no more a line than one naming a few; only a name spelt otherwise is
// looked for among the lookalikes, element by element.
// All records resolved by one resolver must share the same lookup lists.
class MeasureLineResolver
{
public:
    void resolve(BaseMeasure& record, const QString& name, const QDateTime& date, const QString& serial);

    // How many names were looked for element by element (spelt otherwise
    // than any element, or named by no element).
    int elementScans() const { return m_elementScans; }

private:
    struct Hit
    {
        bool found = false;
        int id = -1;
        int index = 0;
    };
    // The element or device of the text: the first time the record looks it
    // up by ask (its id put back after), then from the cache; a found one
    // becomes the record's id and index. Returns the cache's entry, whose
    // copy of the text every line of that text shares.
    using Known = QHash<QString, Hit>::const_iterator;
    static Known resolveText(QHash<QString, Hit>& cache, const QString& text, int* id, int* index,
                            const std::function<int()>& ask);

    // The index of the first element of that very name in the shared list, or -1.
    int exactIndex(const BaseMeasure& record, const QString& name);

    QHash<QString, Hit> m_elements;  // names spelt otherwise than any element's
    // The elements' indices sorted by name (the first of a name first): 4
    // bytes an element, where a hash of the names took a node each.
    std::vector<int> m_byName;
    bool m_namesIndexed = false;
    int m_elementScans = 0;
    QHash<QString, Hit> m_devices;
    QHash<qint64, Hit> m_cycles;  // by Julian day
};
