#pragma once

#include <QMap>
#include <QString>
#include <libpq-fe.h>

// The condition that narrows an element query to the states of a filter
// (state id -> note), appended after the query's other conditions; "" for an
// empty filter. The ids go in as escaped literals.
enum class StateFilterStyle {
    MapDialog,        // " and ( state_id='a'  or  state_id='b' ) "
    PositionListing,  // " and (state_id='a' or state_id='b')"
};

QString stateFilterText(const QMap<QString, QString>& filter, StateFilterStyle style, PGconn* conn);
