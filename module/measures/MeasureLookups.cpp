/*
 * Reads elements, cycles, devices and performers from the database into lookup lists, whose items
 * pair an id with one display text. Each loader checks the connection, runs its query, fills a
 * local list and hands it over only on success, so a refused read leaves the caller's data as it
 * was. Cycles also yield parsed date ranges, built either from the query or later from the item
 * texts. MeasureLookupSet::load runs the four loaders in turn and reports the first refusal.
 */
#include "measures/MeasureLookups.h"
#include "core/DateText.h"

#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/Sql.h"

namespace {

bool connectionWorks()
{
    return projectContext().checkConnectionOr(QStringLiteral("\nНе установлено соединение с базой данных\n"));
}

// Rows of (id, text columns...) as lookup items, the columns joined with " | ".
RowsRead<ReadDone> readItems(const QString& statement, LookupList* out)
{
    const sql::Result r = sql::exec(projectContext().connection(), statement);
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(projectContext().connection(), r);
    LookupList items;
    items.reserve(r.rows());
    for (int i = 0; i < r.rows(); ++i) {
        QStringList parts;
        // Column 0 is the id, so the text starts at column 1: a row (7, A12, level) becomes the
        // item "A12 | level" with id 7.
        for (int c = 1; c < r.columns(); ++c)
            parts << r.text(i, c);
        items.append({parts.join(kLookupSeparator), r.toInt(i, 0)});
    }
    *out = items;
    return ReadDone();
}

// The lookup of a statement: a refusal without a connection or when it fails.
RowsRead<ReadDone> readLookup(const QString& statement, LookupList* out)
{
    if (!connectionWorks())
        return noConnectionRefusal();
    return readItems(statement, out);
}

} // namespace

// A text that is read as anything but a date gives a null QDate, which callers have to test with
// isValid().
QDate parseCycleDate(const QString& text)
{
    const datetext::Reading read = datetext::read(text);
    return read.isDate() ? read.date : QDate();
}

ServerRefusal noConnectionRefusal()
{
    return {QStringLiteral("не установлено соединение с базой данных"), true};
}

RowsRead<ReadDone> loadMeasureElements(const QString& elementTable, int positionId, bool wholeTable, LookupList* out)
{
    // Only the whole-table query sorts by name; the elements of one position come in whatever
    // order the server returns them.
    return readLookup(
        wholeTable ? QStringLiteral("select element_id, element_name from %1 order by element_name").arg(elementTable)
                   : QStringLiteral("select element_id, element_name from %1 where position_id = %2 ")
                         .arg(elementTable)
                         .arg(positionId),
        out);
}

RowsRead<ReadDone> loadMeasureCycles(LookupList* cycles, QVector<CycleRange>* ranges)
{
    if (!connectionWorks())
        return noConnectionRefusal();
    // The raw date is selected again as ds for sorting, because date_start in the result is text:
    // as text, 01.02.24 would come before 15.01.24.
    const sql::Result r = sql::exec(projectContext().connection(),
        QStringLiteral("select cycle_id, number, TO_CHAR(date_start::date, 'dd.mm.yy') as date_start, "
                       "TO_CHAR(date_end::date, 'dd.mm.yy') as date_end,description,date_start as ds "
                       "from cycles order by ds"));
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(projectContext().connection(), r);
    // Items and ranges grow in the same loop, so entry i of one describes the same cycle as entry
    // i of the other. Both are replaced together at the end to keep that match.
    LookupList items;
    QVector<CycleRange> newRanges;
    for (int i = 0; i < r.rows(); ++i) {
        CycleRange range;
        range.cycle_id = r.toInt(i, 0);
        range.number = r.toInt(i, 1);
        range.date_start = parseCycleDate(r.text(i, 2));
        range.date_end = parseCycleDate(r.text(i, 3));
        range.description = r.text(i, 4);
        newRanges.append(range);
        items.append({QStringList{r.text(i, 2), r.text(i, 3), r.text(i, 4)}.join(kLookupSeparator), range.cycle_id});
    }
    *cycles = items;
    *ranges = newRanges;
    return ReadDone();
}

RowsRead<ReadDone> loadMeasureDevices(LookupList* out)
{
    return readLookup(QStringLiteral("select device_id, serial, description from devices order by device_id"), out);
}

RowsRead<ReadDone> loadMeasurePerformers(LookupList* out)
{
    return readLookup(QStringLiteral("select performer_id, fullname,name from performers order by performer_id"), out);
}

// Works back from the joined text, so a description that itself contains the separator makes four
// parts and its entry is skipped. The result can then be shorter than cycles: match by cycle_id,
// not by position. The cycle's number is not in the text and is not filled in.
QVector<CycleRange> cycleRangesOf(const LookupList& cycles)
{
    QVector<CycleRange> ranges;
    ranges.reserve(cycles.size());
    for (const LookupItem& item : cycles) {
        const QStringList parts = item.text.split(kLookupSeparator);
        if (parts.size() != 3)
            continue;
        CycleRange range;
        range.cycle_id = item.id;
        range.date_start = parseCycleDate(parts[0]);
        range.date_end = parseCycleDate(parts[1]);
        range.description = parts[2];
        ranges.append(range);
    }
    return ranges;
}

RowsRead<ReadDone> MeasureLookupSet::load(const QString& elementTable, int positionId, bool wholeTable)
{
    RowsRead<ReadDone> first = loadMeasureElements(elementTable, positionId, wholeTable, &elements);
    // Keeps the earliest refusal and drops later ones. The loaders run as arguments of this call,
    // so the remaining lists are still read after one has failed.
    const auto keepFirst = [&first](RowsRead<ReadDone> read) {
        if (first && !read)
            first = std::move(read);
    };
    keepFirst(loadMeasureCycles(&cycles, &cycleRanges));
    keepFirst(loadMeasureDevices(&devices));
    keepFirst(loadMeasurePerformers(&performers));
    unread = first ? QString() : first.why();
    return first;
}
