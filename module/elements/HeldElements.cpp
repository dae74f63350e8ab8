/*
 * Keeps, per element table, the set of row ids a drawing has held, as sorted ranges that neither
 * touch nor overlap. The record is parsed from a text property of the drawing, changed in memory
 * by add and remove, and written back by save only when its text differs from what was read. The
 * ranges are keyed by first id, so lookups and edits find the one range that can contain an id
 * through upper_bound.
 */
#include "elements/HeldElements.h"

#include "nrxdbgate/NrxDbGate.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

namespace {

const QString kProperty = QStringLiteral("held_elements");
const QString kTableEnd = QStringLiteral("_elements");

// "dm_elements" is written "dm".
QString shortName(const QString& table)
{
    return table.endsWith(kTableEnd) ? table.left(table.size() - kTableEnd.size()) : table;
}

QString rangesText(const HeldElements::Ranges& ids)
{
    QStringList ranges;
    for (const auto& range : ids)
        ranges << (range.first == range.second ? QString::number(range.first)
                                               : QStringLiteral("%1-%2").arg(range.first).arg(range.second));
    return ranges.join(QLatin1Char(','));
}

// Adds the ids first..last, joined with the ranges they touch or overlap: the
// ranges stay apart by a gap, so a run of ids is one range however it came.
void addRange(HeldElements::Ranges& ids, int first, int last)
{
    // The range before `next` is the last one starting at or before `first`, so it is the only
    // earlier one that can touch the new ids. With 12-40 and 45 held, adding 41-44 first absorbs
    // 12-40, then the loop below absorbs 45, leaving 12-45.
    auto next = ids.upper_bound(first);
    if (next != ids.begin()) {
        const auto before = std::prev(next);
        // Widened to 64 bits because adding one to the largest int would overflow.
        if (qint64(before->second) + 1 >= first) {
            first = before->first;
            last = std::max(last, before->second);
            next = ids.erase(before);
        }
    }
    while (next != ids.end() && qint64(next->first) <= qint64(last) + 1) {
        last = std::max(last, next->second);
        next = ids.erase(next);
    }
    ids.emplace(first, last);
}

// A range that does not read adds nothing: the record then holds less, never more.
void addRanges(HeldElements::Ranges& ids, const QString& text)
{
    for (const QString& range : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // The search starts at the second character, so a leading minus stays part of the number
        // and "-5" is rejected below as negative.
        const int dash = range.indexOf(QLatin1Char('-'), 1);
        bool okFirst = false, okLast = false;
        const int first = range.left(dash < 0 ? range.size() : dash).toInt(&okFirst);
        const int last = dash < 0 ? first : range.mid(dash + 1).toInt(&okLast);
        // Reversed ranges are skipped, as are those spanning more than 10000000 ids; the
        // difference is taken in 64 bits.
        if (!okFirst || (dash >= 0 && !okLast) || first < 0 || last < first || qint64(last) - first > 10000000)
            continue;
        addRange(ids, first, last);
    }
}

NcDbDatabase* orWorking(NcDbDatabase* drawing)
{
    return drawing ? drawing : ncdbHostApplicationServices()->workingDatabase();
}

QString readProperty(NcDbDatabase* drawing)
{
    NcDbDatabaseSummaryInfo* info = nullptr;
    // An unreadable summary and an absent property both give an empty string, which parses to an
    // empty record.
    if (!drawing || ncdbGetSummaryInfo(drawing, info) != Nc::eOk || !info)
        return QString();
    std::wstring value;
    const bool found = info->getCustomSummaryInfo(kProperty.toStdWString().c_str(), value) == Nc::eOk;
    info->release();
    return found ? QString::fromStdWString(value) : QString();
}

void writeProperty(NcDbDatabase* drawing, const QString& text)
{
    NcDbDatabaseSummaryInfo* info = nullptr;
    if (!drawing || ncdbGetSummaryInfo(drawing, info) != Nc::eOk || !info)
        return;
    const std::wstring key = kProperty.toStdWString(), value = text.toStdWString();
    std::wstring old;
    // The lookup only decides between replacing the property and adding it; the old value is not
    // used.
    if (info->getCustomSummaryInfo(key.c_str(), old) == Nc::eOk)
        info->setCustomSummaryInfo(key.c_str(), value.c_str());
    else
        info->addCustomSummaryInfo(key.c_str(), value.c_str());
    // The edits were made on `info`; this call puts them into the drawing, so it must come before
    // release().
    ncdbPutSummaryInfo(info, drawing);
    info->release();
}

} // namespace

HeldElements HeldElements::parse(const QString& text)
{
    HeldElements held;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int colon = part.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        // Parts naming the same table merge into one set of ranges.
        addRanges(held.m_ids[part.left(colon).trimmed() + kTableEnd], part.mid(colon + 1));
    }
    // The baseline is the record rewritten in its own form, not the raw text, so "dm:1,2" read as
    // "dm:1-2" does not by itself cause a write.
    held.m_read = held.text();
    return held;
}

HeldElements HeldElements::of(NcDbDatabase* drawing)
{
    return parse(readProperty(orWorking(drawing)));
}

bool HeldElements::has(const QString& table, int id) const
{
    const auto ids = m_ids.constFind(table);
    if (ids == m_ids.constEnd())
        return false;
    // Only the last range starting at or before the id can hold it, so one comparison with its end
    // decides.
    auto after = ids->upper_bound(id);
    return after != ids->begin() && std::prev(after)->second >= id;
}

void HeldElements::add(const QString& table, int id) { addRange(m_ids[table], id, id); }

void HeldElements::remove(const QString& table, int id)
{
    const auto ids = m_ids.find(table);
    if (ids == m_ids.end())
        return;
    auto after = ids->upper_bound(id);
    if (after == ids->begin() || std::prev(after)->second < id)
        return;
    const auto range = std::prev(after);
    // Both ends are copied before the erase invalidates the iterator. Removing 20 from 12-40
    // leaves 12-19 and 21-40; removing 12 leaves only 13-40.
    const int first = range->first, last = range->second;
    ids->erase(range);
    if (first < id)
        ids->emplace(first, id - 1);
    if (id < last)
        ids->emplace(id + 1, last);
}

QString HeldElements::text() const
{
    QStringList parts;
    // A table whose ids were all removed keeps an empty entry in the map, which is left out of the
    // text.
    for (auto it = m_ids.constBegin(); it != m_ids.constEnd(); ++it)
        if (!it->empty())
            parts << shortName(it.key()) + QLatin1Char(':') + rangesText(*it);
    return parts.join(QLatin1Char(';'));
}

void HeldElements::save(NcDbDatabase* drawing) const
{
    const QString now = text();
    if (now != m_read)
        writeProperty(orWorking(drawing), now);
}

void noteHeldElement(const QString& table, int id)
{
    if (table.isEmpty())
        return;
    // An id already in the record leaves the text unchanged, so save() then writes nothing.
    HeldElements held = HeldElements::of();
    held.add(table, id);
    held.save();
}
