#pragma once

#include "core/BuiltInLevelMaps.h"
#include "core/RowsRead.h"

#include "NcCmColor.h"

#include <QList>
#include <QString>

#include <optional>

#include <libpq-fe.h>

// One level of a palette: an interval of values and its fill colour (a true colour).
struct LevelEntry {
    double min = 0;
    double max = 0;
    NcCmColor color;
};

enum class LevelMapPreset { Temperature = 0, Deformation = 1, Custom = 2 };

// A palette of value intervals with colours. The three built-in palettes need no database:
// -3 temperatures, -2 deformations, -1 the user's custom palette; any other id is a stored palette
// (table levelmaps). Stored palettes are read and written on the project context's connection.
// A stored palette is had only through read, whose refusal cannot pass for a palette without levels.
class LevelMap
{
public:
    enum BuiltIn { Temperature = TemperatureLevelMap, Deformation = DeformationLevelMap, User = UserLevelMap };

    LevelMap() = default;
    // A built-in palette; no database.
    explicit LevelMap(BuiltIn id);

    // The stored palette of that id: none when no row has it; refused, why
    // (naming who holds the table), never a palette without levels.
    static RowsRead<std::optional<LevelMap>> read(int id);
    static RowsRead<std::optional<LevelMap>> read(PGconn* conn, int id);

    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    static bool isBuiltIn(int id) { return id >= Temperature && id <= User; }

    QList<LevelEntry> entries;
    double min = 0;
    double max = 0;

    void loadPreset(LevelMapPreset preset);
    void makeEvenLevels(double lower, double upper, int count);
    void setEntries(const QList<LevelEntry>& list);
    // The levels by rising min, whatever order they are stored in (a palette
    // may be stored from its highest level down, as a legend shows it).
    QList<LevelEntry> risingEntries() const;
    // The lowest level's min, then every level's max, levels taken by rising
    // min; empty for a palette without levels.
    QList<double> levelValues() const;
    void updateRange();
    void clearEntries() { entries.clear(); }

    // Whether the palette's row is stored; refused, why.
    RowsRead<bool> existsInDb() const;
    bool update() const;
    bool insert();
    bool remove() const;
    // The statements on another connection than the project context's (tests).
    RowsRead<bool> existsInDb(PGconn* conn) const;
    bool update(PGconn* conn) const;
    bool insert(PGconn* conn);
    bool remove(PGconn* conn) const;
    // The server's message of the last failed statement of this palette.
    QString lastError() const { return m_lastError; }

    QString toDataText(const QString& fieldSeparator, const QString& entrySeparator) const;
    bool fromDataText(const QString& text, const QString& fieldSeparator, const QString& entrySeparator);
    // Writes through a temporary file renamed into place; error says why it failed.
    bool saveCmp(const QString& path, int radix, QString* error = nullptr) const;
    bool loadCmp(const QString& path, int radix);

    static NcCmColor rgb(int r, int g, int b);

private:
    int m_id = 0;
    QString m_name;
    mutable QString m_lastError;
};
