#pragma once

#include <QString>

// How new elements of one family are named, kept with the project: the prefix
// followed by the counter padded with zeros to `trailing` digits. The names
// themselves are made by the element enumerator.
struct EnumeratorSettings
{
    QString prefix;
    int counter = 1;
    int trailing = 1;

    EnumeratorSettings() = default;
    EnumeratorSettings(const QString& prefix, int counter, int trailing)
        : prefix(prefix), counter(counter), trailing(trailing) {}

    bool operator==(const EnumeratorSettings& o) const
    {
        return prefix == o.prefix && counter == o.counter && trailing == o.trailing;
    }
};
