/*
 * Makes names for new groups and files the groups under them in the drawing's group dictionary. A
 * name is the prefix, the time in seconds in base 36 and, if asked for, a random number in base
 * 36. A clock or random source set beforehand replaces the system ones; both are kept in function
 * statics, so a change affects every later name.
 */
#include "NcDbGroupNames.h"
#include "NcDbDatabase.h"
#include "NcDbGroup.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace {

ncdbGroupNames::Clock& groupClock()
{
    static ncdbGroupNames::Clock c;
    return c;
}

ncdbGroupNames::Random& groupRandom()
{
    static ncdbGroupNames::Random r;
    return r;
}

} // namespace

void ncdbGroupNames::setClock(Clock c) { groupClock() = std::move(c); }
void ncdbGroupNames::setRandom(Random r) { groupRandom() = std::move(r); }

std::wstring ncdbGroupNames::base36(std::uint64_t value)
{
    static const wchar_t digits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    std::wstring out;
    // The body runs once even for 0, giving "0"; 71 leaves 35 and then 1, so it gives "1z".
    do {
        out.insert(out.begin(), digits[value % 36]);
        value /= 36;
    } while (value);
    return out;
}

std::wstring ncdbGroupNames::baseName(const std::wstring& prefix, bool withRandomPart)
{
    const std::int64_t seconds = groupClock() ? groupClock()() : QDateTime::currentSecsSinceEpoch();
    std::wstring name = prefix + base36(std::uint64_t(seconds < 0 ? 0 : seconds));
    if (withRandomPart) {
        const std::uint32_t r = groupRandom() ? groupRandom()() : std::uint32_t(QRandomGenerator::global()->bounded(0x80000000u));
        name += base36(r & 0x7FFFFFFFu);
    }
    return name;
}

Nc::ErrorStatus ncdbAddNamedGroup(NcDbDatabase* db, const std::wstring& prefix, bool withRandomPart,
                                  const NcDbObjectIdArray& ids, std::wstring* name, NcDbObjectId* groupId)
{
    if (!db)
        return Nc::eNoDatabase;
    NcDbDictionary* dict = nullptr;
    if (const Nc::ErrorStatus es = db->getGroupDictionary(dict, NcDb::kForWrite); es != Nc::eOk)
        return es;
    const std::wstring base = ncdbGroupNames::baseName(prefix, withRandomPart);
    std::wstring key = base;
    // Numbering starts at 2: if the base is taken, the next tries are base_2 and base_3.
    for (int n = 2; dict->has(key.c_str()); ++n)
        key = base + L"_" + std::to_wstring(n);
    auto* group = new NcDbGroup;
    NcDbObjectId id;
    const Nc::ErrorStatus es = dict->setAt(key.c_str(), group, id);
    if (es != Nc::eOk) {
        // setAt refuses before it takes the group into the database, so the group is still ours to
        // delete.
        delete group;
        dict->close();
        return es;
    }
    for (const NcDbObjectId& entity : ids)
        group->append(entity);
    group->close();
    dict->close();
    if (name)
        *name = key;
    if (groupId)
        *groupId = id;
    return Nc::eOk;
}
