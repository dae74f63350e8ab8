#include "projects/UcsText.h"

#include "core/DecimalValue.h"
#include "core/MeasureNumber.h"
#include "nrxdbgate/NcDbSymbolTable.h"

#include <QStringList>

namespace {

// The characters the stored names keep out ("&" separates the fields of the
// stored text), and every character the drawing's symbol names refuse.
bool forbidden(QChar c)
{
    return QStringLiteral("<>\\/\"':?*|,=&").contains(c) || ncdbSymbolNameRefuses(wchar_t(c.unicode()));
}

QString filtered(const QString& name, const QString& replacement)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (forbidden(c))
            out += replacement;
        else
            out += c;
    }
    return out.trimmed();
}

// Six decimals, and every further one the value holds: read back, the text
// gives the same double (a 9-decimal coordinate is never cut to 6).
QString number(double v)
{
    const QString text = DecimalValue::shortest(v).text(6);
    return text.isEmpty() ? QString::number(v, 'f', 6) : text;
}

double field(const QStringList& fields, int index, bool* readable)
{
    const measurenumber::Cell cell =
        measurenumber::readCell(fields.value(index), measurenumber::Unit::Plain);
    if (index >= fields.size() || cell.kind != measurenumber::Cell::Number) {
        *readable = false;
        return 0;
    }
    return cell.value;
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
        out.origin[size_t(i)] = field(fields, 1 + i, &out.readable);
        out.xAxis[size_t(i)] = field(fields, 4 + i, &out.readable);
        out.yAxis[size_t(i)] = field(fields, 7 + i, &out.readable);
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
    return filtered(name, QString());
}

QString ucsNameReplacingForbidden(const QString& name)
{
    return filtered(name, QStringLiteral(" "));
}

QString ucsKey(const QString& positionName, const QString& ucsName)
{
    return ucsNameRemovingForbidden(QStringLiteral("%1-%2").arg(positionName, ucsName));
}
