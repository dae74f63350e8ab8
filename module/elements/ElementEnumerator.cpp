/*
 * Builds element names from a prefix and a zero-padded counter: "M-", 7 and trailing 3 give
 * "M-007".
 */
#include "elements/ElementEnumerator.h"

QString formatElementName(const EnumeratorSettings& enumerator)
{
    return enumerator.prefix
        + QString::number(enumerator.counter).rightJustified(enumerator.trailing, QLatin1Char('0'));
}

QString takeElementName(EnumeratorSettings& enumerator)
{
    const QString name = formatElementName(enumerator);
    ++enumerator.counter;
    return name;
}
