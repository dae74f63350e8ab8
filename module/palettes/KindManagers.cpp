/*
 * Keeps the manager entries of the element kinds in one static hash keyed by prefix. Registering a
 * prefix again replaces its entry, so a pointer from findKind should not be kept across later
 * registrations.
 */
#include "palettes/KindManagers.h"

#include <QHash>

namespace kindmanagers {
namespace {

QHash<QString, KindManager>& registry()
{
    static QHash<QString, KindManager> kinds;
    return kinds;
}

} // namespace

void registerKind(const QString& prefix, KindManager manager)
{
    registry().insert(prefix, std::move(manager));
}

void unregisterKind(const QString& prefix)
{
    registry().remove(prefix);
}

const KindManager* findKind(const QString& prefix)
{
    const auto it = registry().constFind(prefix);
    return it == registry().constEnd() ? nullptr : &it.value();
}

} // namespace kindmanagers
