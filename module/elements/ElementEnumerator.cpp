#include "elements/ElementEnumerator.h"

QString ElementEnumerator::formatName() const
{
    return prefix + QString::number(counter).rightJustified(trailing, QLatin1Char('0'));
}

QString ElementEnumerator::takeName()
{
    const QString name = formatName();
    ++counter;
    return name;
}
