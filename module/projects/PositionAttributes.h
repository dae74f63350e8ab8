#pragma once

#include "core/RowsRead.h"

#include <QString>
#include <QStringList>
#include <limits>

// The text as a number (C locale), or +inf when it does not read as one; an
// empty text (a NULL column) is unset too.
double parseOptionalNumber(const QString& text);

// A position's norms and evaluation parameters: one row of positions_attributes.
// Every measure that is not set is +inf.
class PositionAttributes
{
public:
    static constexpr double unset = std::numeric_limits<double>::infinity();

    PositionAttributes() = default;

    int attr_id = -1;
    int position_id = -1;
    double temperature_deep_min = unset;
    double temperature_deep_max = unset;
    double temperature_h = unset;
    double relativediff = unset;
    double averagediff = unset;
    double roll = unset;
    double constr_height = unset;
    int norm_id = -1;
    bool loaded = false;
    double temperature_bf = unset;
    double base_depth = unset;

    // The row of the position, or with position id -1 the row with that attr
    // id: true when found (loaded), false when there is none (nothing
    // changed). Refused, why, naming who holds the table, and nothing
    // changed: a refusal never passes for a position without norms.
    [[nodiscard]] RowsRead<bool> read(int attrId, int positionId);
    // The norms of the position (loaded false when it has no row), or why
    // they were not read.
    static RowsRead<PositionAttributes> readOfPosition(int positionId);
    // Exactly one row matches (either id may be -1 for "any"); refused, why.
    [[nodiscard]] RowsRead<bool> exists(int attrId, int positionId) const;
    bool insert();
    // Writes the columns whose value differs from the row as loaded or last
    // written (a NULL norm left alone stays NULL); nothing changed, nothing is run.
    bool update();

    QString deepMinText() const;
    QString deepMaxText() const;
    QString temperatureHText() const;
    QString relativeDiffText() const;
    QString averageDiffText() const;
    QString rollText() const;
    QString constrHeightText() const;

private:
    // The row's values as loaded or last written, as the statements write them.
    QStringList m_storedValues;
};
