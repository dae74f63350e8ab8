#include "contours/LevelMap.h"

LevelMap::LevelMap(int id)
    : m_id(id)
{
    switch (id) {
    case Temperature: m_name = QStringLiteral("Карта температур"); break;
    case Deformation: m_name = QStringLiteral("Карта деформаций"); break;
    case User: m_name = QStringLiteral("Пользовательская"); break;
    default: break;
    }
}
