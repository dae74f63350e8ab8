#pragma once

#include <QString>

// A number written as text, or 0 when the text is not one: how stored and
// drawing texts are read where a missing value means zero.
inline double realOrZero(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : 0;
}

