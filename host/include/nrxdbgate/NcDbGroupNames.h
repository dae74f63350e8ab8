#pragma once

// Named groups of drawing operations: "<prefix><time>" or "<prefix><time><random>", the time in
// whole seconds since 1970 and the random number (0 .. 2^31 - 1) written in base 36 with lower-case
// letters. When the drawing already holds that name (two operations within one second) the first
// free of "<name>_2", "<name>_3", ... is used. Tests set the clock and the random source.

#include "NcDbObject.h"

#include <cstdint>
#include <functional>
#include <string>

class NcDbDatabase;

namespace ncdbGroupNames {

using Clock = std::function<std::int64_t()>;
using Random = std::function<std::uint32_t()>;
// An empty function restores the system clock or the default random source.
void setClock(Clock clock);
void setRandom(Random random);

std::wstring base36(std::uint64_t value);
// The name before the clash rule.
std::wstring baseName(const std::wstring& prefix, bool withRandomPart);

} // namespace ncdbGroupNames

// Stores a new group holding the ids (in order) in the drawing's group dictionary under a free name
// made from the prefix; gives back the name and the group's id.
Nc::ErrorStatus ncdbAddNamedGroup(NcDbDatabase* db, const std::wstring& prefix, bool withRandomPart,
                                  const NcDbObjectIdArray& ids, std::wstring* name = nullptr,
                                  NcDbObjectId* groupId = nullptr);
