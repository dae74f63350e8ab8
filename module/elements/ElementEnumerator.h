#pragma once

#include <QString>

// Names new elements of one family: the prefix followed by the counter padded
// with zeros to `trailing` digits (never cut).
struct ElementEnumerator
{
    QString prefix;
    int counter = 1;
    int trailing = 1;

    ElementEnumerator() = default;
    ElementEnumerator(const QString& prefix, int counter, int trailing)
        : prefix(prefix), counter(counter), trailing(trailing) {}

    // The name for the current counter; the counter does not change.
    QString formatName() const;
    // The name for the current counter; the counter moves on by one.
    QString takeName();

    bool operator==(const ElementEnumerator& o) const
    {
        return prefix == o.prefix && counter == o.counter && trailing == o.trailing;
    }
};
