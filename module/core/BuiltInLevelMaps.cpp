/*
 * Turns the negative id of a built-in palette into its Russian display name, other ids into a null
 * string.
 */
#include "core/BuiltInLevelMaps.h"

QString builtInLevelMapName(int id)
{
    switch (id) {
    case TemperatureLevelMap: return QStringLiteral("Карта температур");
    case DeformationLevelMap: return QStringLiteral("Карта деформаций");
    case UserLevelMap: return QStringLiteral("Пользовательская");
    default: return QString();
    }
}
