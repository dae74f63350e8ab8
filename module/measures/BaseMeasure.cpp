/*
 * Resolves the element, cycle, device and performer of a measure against lookup lists and tells
 * whether the measure is complete. The constructors read the lists from the database or take over
 * given ones, and the setters search them by name, serial, date or id and answer with a
 * MeasureLookup code. An id of -1 means nothing is chosen. isValid and validationMessage judge
 * these ids together with the read failure kept in the lookup set, and findExistingMeasureId needs
 * the element and cycle to be set before it is called.
 */
#include "measures/BaseMeasure.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "measures/LookalikeName.h"

namespace {

int indexOfId(const LookupList& list, int id)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].id == id)
            return i;
    }
    return -1;
}

// Makes the list's entry of that id the chosen one (its id and index); -1
// chooses none.
int chooseById(const LookupList& list, int id, int* chosenId, int* chosenIndex)
{
    // Choosing none is a success and sets the index to 0, which then does not point at a chosen
    // entry.
    if (id == -1) {
        *chosenId = -1;
        *chosenIndex = 0;
        return MeasureLookupDone;
    }
    const int i = indexOfId(list, id);
    // An unknown id leaves the earlier choice as it was; the returned code is the sign that
    // nothing changed.
    if (i < 0)
        return MeasureLookupNoId;
    *chosenId = id;
    *chosenIndex = i;
    return MeasureLookupDone;
}

} // namespace

QString listsUnreadText(const QString& why)
{
    return QStringLiteral("Списки элементов, циклов, приборов и исполнителей не прочитаны из базы данных: %1").arg(why);
}

// A braced list is evaluated left to right, so when several loads fail, the reason kept is that of
// the first in the order elements, cycles, devices, performers.
BaseMeasure::BaseMeasure(const MeasureTableNames& table)
    : positionId(projectContext().currentPositionId()), m_table(&table)
{
    // Every list is read; why one could not be is kept in listsUnread.
    const RowsRead<ReadDone> reads[] = {loadElements(false), loadCycles(), loadDevices(), loadPerformers()};
    Q_UNUSED(reads);
}

BaseMeasure::BaseMeasure(const MeasureTableNames& table, const LookupList& elements, const LookupList& devices,
                         const LookupList& performers, const LookupList& cycles)
    : positionId(projectContext().currentPositionId()), m_table(&table)
{
    MeasureLookupSet& set = m_lookups.edit();
    set.elements = elements;
    set.performers = performers;
    set.devices = devices;
    // Goes through setCycles so that the date ranges are built with the list; setCycleByDate and
    // cycleMidDate search the ranges.
    setCycles(cycles);
}

BaseMeasure::BaseMeasure(const MeasureTableNames& table, const MeasureLookupSet& lookups)
    : positionId(projectContext().currentPositionId()), m_table(&table), m_lookups(lookups)
{
}

BaseMeasure::BaseMeasure(const MeasureTableNames& table, const SharedLookupSet& lookups)
    : positionId(projectContext().currentPositionId()), m_table(&table), m_lookups(lookups)
{
}

BaseMeasure::~BaseMeasure() = default;

RowsRead<ReadDone> BaseMeasure::loadElements(bool wholeTable)
{
    return keptUnread(loadMeasureElements(elementTable(), positionId, wholeTable, &m_lookups.edit().elements));
}

RowsRead<ReadDone> BaseMeasure::loadCycles()
{
    MeasureLookupSet& set = m_lookups.edit();
    return keptUnread(loadMeasureCycles(&set.cycles, &set.cycleRanges));
}

RowsRead<ReadDone> BaseMeasure::loadDevices()
{
    return keptUnread(loadMeasureDevices(&m_lookups.edit().devices));
}

RowsRead<ReadDone> BaseMeasure::loadPerformers()
{
    return keptUnread(loadMeasurePerformers(&m_lookups.edit().performers));
}

RowsRead<ReadDone> BaseMeasure::keptUnread(RowsRead<ReadDone> read)
{
    // The first failure stays: a later one does not replace it, and a later successful load does
    // not clear it, so isValid keeps answering false.
    if (!read && listsUnread().isEmpty())
        m_lookups.edit().unread = read.why();
    return read;
}

void BaseMeasure::setCycles(const LookupList& cycleList)
{
    MeasureLookupSet& set = m_lookups.edit();
    set.cycles = cycleList;
    set.cycleRanges = cycleRangesOf(cycleList);
}

// Searches in three passes, each run only while nothing is found: the exact text, a lookalike with
// the list's name as first argument, then with the arguments swapped. Within a pass the first
// entry in list order wins, so an exact match further down still beats a lookalike above it.
int BaseMeasure::setElementByName(const QString& name)
{
    // Kept even when nothing matches, because validationMessage quotes this name.
    elementName = name;
    // An element of that very name is the one meant; a name spelt otherwise
    // finds its lookalike.
    int found = -1;
    for (int i = 0; i < elements().size() && found < 0; ++i) {
        if (elements().at(i).text == name)
            found = i;
    }
    for (int i = 0; i < elements().size() && found < 0; ++i) {
        if (matchLookalikeName(elements().at(i).text, name))
            found = i;
    }
    for (int i = 0; i < elements().size() && found < 0; ++i) {
        if (matchLookalikeName(name, elements().at(i).text))
            found = i;
    }
    // Not in a list that was never read is no answer: the read failed.
    if (found < 0)
        return listsUnread().isEmpty() ? MeasureLookupNoElement : MeasureLookupNoConnection;
    elementId = elements().at(found).id;
    elementIndex = found;
    return MeasureLookupDone;
}

int BaseMeasure::setElementById(int id)
{
    elementId = id;
    const int i = indexOfId(elements(), id);
    if (i < 0)
        return MeasureLookupNoId;
    elementIndex = i;
    elementName = elements().at(i).text;
    return MeasureLookupDone;
}

// Changes nothing when the id is not in the list; setCycleByDate then sets cycleId to -1 itself.
bool BaseMeasure::takeCycle(int id)
{
    const int i = indexOfId(cycles(), id);
    if (i < 0)
        return false;
    cycleId = id;
    cycleIndex = i;
    return true;
}

// Compares calendar days, both range ends included, and takes the first cached range holding the
// day. The server is asked when no range holds it or when that range carries the cycle id -1.
int BaseMeasure::setCycleByDate(const QDateTime& dateTime)
{
    const QDate d = dateTime.date();
    const CycleRange* holding = nullptr;
    for (const CycleRange& range : cycleRanges()) {
        if (range.date_start <= d && d <= range.date_end) {
            holding = &range;
            break;
        }
    }
    if (holding && holding->cycle_id != -1) {
        if (!takeCycle(holding->cycle_id)) {
            cycleId = -1;
            return MeasureLookupNoCycle;
        }
        date = dateTime;
        return MeasureLookupDone;
    }

    // Outside every cached range: the server decides (no connection check).
    date = dateTime;
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("select cycle_id from cycles where to_date('%1', 'yyyy.mm.dd') between date_start and date_end")
            .arg(dateTime.toString(QStringLiteral("yyyy.MM.dd"))));
    // A missing row becomes 0, and takeCycle still checks the id against the loaded list, so a
    // cycle that the server knows but the list lacks is refused.
    const int id = r.tuplesOk() && r.rows() > 0 ? r.toInt(0, 0) : 0;
    if (!r.tuplesOk() || !takeCycle(id)) {
        cycleId = -1;
        return MeasureLookupNoCycle;
    }
    return MeasureLookupDone;
}

int BaseMeasure::setCycleById(int id)
{
    return chooseById(cycles(), id, &cycleId, &cycleIndex);
}

int BaseMeasure::setDeviceBySerial(const QString& serial)
{
    deviceSerial = serial;
    const QString wanted = serial.trimmed();
    for (int i = 0; i < devices().size(); ++i) {
        // The serial is the list text before the first separator. Both sides are trimmed, so outer
        // spaces do not matter, but letter case does.
        if (devices().at(i).text.split(kLookupSeparator).first().trimmed() == wanted) {
            deviceId = devices().at(i).id;
            return MeasureLookupDone;
        }
    }
    return MeasureLookupNoDevice;
}

int BaseMeasure::setDeviceById(int id)
{
    int index = 0;
    const int result = chooseById(devices(), id, &deviceId, &index);
    // After choosing none, index 0 is no chosen device and the list may be empty, so the serial is
    // left alone.
    if (result == MeasureLookupDone && id != -1)
        deviceSerial = devices().at(index).text.split(kLookupSeparator).first();
    return result;
}

int BaseMeasure::setPerformerById(int id)
{
    int index = 0;
    return chooseById(performers(), id, &performerId, &index);
}

// Gives 0 for no device and for an id missing from the list too, so 0 alone does not show that the
// first entry is chosen.
int BaseMeasure::deviceIndex() const
{
    return deviceId == -1 ? 0 : qMax(0, indexOfId(devices(), deviceId));
}

int BaseMeasure::performerIndex() const
{
    return performerId == -1 ? 0 : qMax(0, indexOfId(performers(), performerId));
}

bool BaseMeasure::isValid()
{
    // Tests the same conditions as validationMessage, and both write `valid`; a new condition has
    // to go into both or their answers will differ.
    valid = lineFault().isEmpty() && listsUnread().isEmpty() && valueFault().isEmpty() && elementId != -1 && deviceId != -1 && cycleId != -1 &&
            performerId != -1;
    return valid;
}

// A line fault or unread lists end the check at once, since ids missing after a failed read would
// only add misleading messages. Otherwise all faults are collected and joined, and "OK" means
// there were none.
QString BaseMeasure::validationMessage(const QString& separator)
{
    if (!lineFault().isEmpty()) {
        valid = false;
        return lineFault();
    }
    if (!listsUnread().isEmpty()) {
        valid = false;
        return listsUnreadText(listsUnread());
    }
    QStringList missing;
    if (elementId == -1)
        missing << QStringLiteral("Имя %1 не найдено.").arg(elementName);
    if (deviceId == -1)
        missing << QStringLiteral("Устройство SN %1 не найдено.").arg(deviceSerial);
    // The date fault explains a missing cycle; with a cycle chosen it is not reported.
    if (cycleId == -1 && !dateFault().isEmpty())
        missing << dateFault();
    if (cycleId == -1)
        missing << QStringLiteral("Не определен цикл. ");
    if (performerId == -1)
        missing << QStringLiteral("Не определен исполнитель. ");
    if (!valueFault().isEmpty())
        missing << valueFault();
    valid = missing.isEmpty();
    return valid ? QStringLiteral("OK") : missing.join(separator);
}

// Gives -1 for a failed query as well as for no row, a null or an id below 1, so -1 does not prove
// that no measure is stored. A hit also sets `exists`; a miss leaves it unchanged.
int BaseMeasure::findExistingMeasureId()
{
    // The numbers fill %1 and %2 first, and the two names go in together in one call, so
    // marker-like text in one name is not replaced by the other.
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("SELECT %3 FROM %4 WHERE element_id =%1 AND cycle_id = %2")
            .arg(elementId)
            .arg(cycleId)
            .arg(idColumn(), measTable()));
    if (!r.tuplesOk() || r.rows() == 0 || r.isNull(0, 0))
        return -1;
    const int id = r.toInt(0, 0, -1);
    if (id < 1)
        return -1;
    exists = true;
    return id;
}

QDateTime BaseMeasure::cycleMidDate() const
{
    if (cycleId == -1)
        return QDateTime();
    for (const CycleRange& range : cycleRanges()) {
        if (range.cycle_id != cycleId)
            continue;
        // The + 1 rounds a half day up: days 100 and 103 give 204 / 2 = 102, while a one-day cycle
        // at 100 gives 201 / 2 = 100, its own day.
        const qint64 middle = (range.date_start.toJulianDay() + range.date_end.toJulianDay() + 1) / 2;
        return QDateTime(QDate::fromJulianDay(middle), QTime(12, 0));
    }
    return QDateTime();
}
