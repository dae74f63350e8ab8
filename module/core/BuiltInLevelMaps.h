#pragma once

#include <QString>

// The three palettes every project has without the database; the stored ones
// (table levelmaps) have other ids.
enum BuiltInLevelMap { TemperatureLevelMap = -3, DeformationLevelMap = -2, UserLevelMap = -1 };

// "Карта температур", "Карта деформаций", "Пользовательская"; "" for another id.
QString builtInLevelMapName(int id);
