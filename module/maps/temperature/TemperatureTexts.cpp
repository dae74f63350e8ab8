#include "maps/temperature/TemperatureTexts.h"

#include <cmath>

QString tableCellText(double value)
{
    return QString::number(value, 'f', 2);
}

QString mapValueLabel(double t)
{
    return t > 0 ? QStringLiteral("+") + tableCellText(t) : tableCellText(t);
}

QString diffBaseLabel(double base)
{
    return base >= 0 ? QStringLiteral("+") + tableCellText(base) : tableCellText(base);
}

QString diffDeltaLabel(double delta)
{
    return (delta >= 0 ? QStringLiteral("d+") : QStringLiteral("d")) + tableCellText(delta);
}

QString sheetValueText(double t)
{
    const QString text = QString::number(t, 'f', 1);
    return t > 0 ? QStringLiteral("+") + text : text;
}

QString sheetDistanceText(double distance)
{
    return QString::number(distance, 'f', 1);
}

QString sheetPicketOffsetText(double offset)
{
    return QStringLiteral("+") + QString::number(offset, 'f', 1);
}

QString sheetElevationText(double elevation)
{
    return tableCellText(elevation);
}

QString scaleLabelText(double value)
{
    return QString::number(value, 'g', 6);
}

QString sectionWellsShortageText(int onLine, int measured, double tolerance)
{
    return QStringLiteral("Разрез не построен: на линии профиля (ближе %1 м к ней) скважин %2, из них с замерами %3; "
                          "разрез строится между скважинами, нужны хотя бы две скважины с замерами в разных местах линии")
        .arg(QString::number(tolerance, 'g', 6))
        .arg(onLine)
        .arg(measured);
}

QString mapWellsShortageText(int withValue, const QString& valuePlace)
{
    return QStringLiteral("Карта не построена: значение %1 есть у отмеченных скважин только в одном месте плана "
                          "(скважин со значением: %2); карта строится между скважинами, нужны хотя бы две скважины "
                          "со значением в разных местах. Выберите другую глубину или отметьте больше скважин.")
        .arg(valuePlace)
        .arg(withValue);
}
