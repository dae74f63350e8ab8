#pragma once

#include "core/EnumeratorSettings.h"

#include <QString>

// Names new elements of one family: the prefix followed by the counter padded
// with zeros to `trailing` digits (never cut).

// The name for the current counter; the counter does not change.
QString formatElementName(const EnumeratorSettings& enumerator);
// The name for the current counter; the counter moves on by one.
QString takeElementName(EnumeratorSettings& enumerator);
