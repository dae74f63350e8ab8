#pragma once

#include <QString>

// A level palette. The three built-in palettes need no database:
// -3 temperatures, -2 deformations, -1 the empty user palette.
class LevelMap
{
public:
    enum BuiltIn { Temperature = -3, Deformation = -2, User = -1 };

    explicit LevelMap(int id);

    int id() const { return m_id; }
    QString name() const { return m_name; }
    static bool isBuiltIn(int id) { return id >= Temperature && id <= User; }

private:
    int m_id;
    QString m_name;
};
