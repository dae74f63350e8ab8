#include "projects/UcsText.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QRegularExpression& forbidden()
{
    static const QRegularExpression re(QStringLiteral("[\\<\\>\\\\\\/\\\"\\'\\:\\?\\*\\|\\,\\=\\&]"));
    return re;
}

QString number(double v)
{
    return QString::number(v, 'f', 6);
}

double field(const QStringList& fields, int index)
{
    if (index >= fields.size())
        return 0;
    bool ok = false;
    const double v = fields[index].toDouble(&ok);
    return ok ? v : 0;
}

} // namespace

QString UcsText::format() const
{
    QStringList fields{name};
    for (const auto* triple : {&origin, &xAxis, &yAxis})
        for (double v : *triple)
            fields << number(v);
    return fields.join(QLatin1Char('&'));
}

UcsText UcsText::parse(const QString& text)
{
    const QStringList fields = text.split(QLatin1Char('&'), Qt::KeepEmptyParts);
    UcsText out;
    out.name = fields.value(0);
    for (int i = 0; i < 3; ++i) {
        out.origin[size_t(i)] = field(fields, 1 + i);
        out.xAxis[size_t(i)] = field(fields, 4 + i);
        out.yAxis[size_t(i)] = field(fields, 7 + i);
    }
    return out;
}

QString UcsText::renamed(const QString& text, const QString& name)
{
    QStringList fields = text.split(QLatin1Char('&'), Qt::KeepEmptyParts);
    fields[0] = name;
    return fields.join(QLatin1Char('&'));
}

QString ucsNameRemovingForbidden(const QString& name)
{
    return QString(name).remove(forbidden()).trimmed();
}

QString ucsNameReplacingForbidden(const QString& name)
{
    return QString(name).replace(forbidden(), QStringLiteral(" ")).trimmed();
}

QString ucsKey(const QString& positionName, const QString& ucsName)
{
    return ucsNameRemovingForbidden(QStringLiteral("%1-%2").arg(positionName, ucsName));
}
