/*
 * Holds what a new element of each kind starts with, in one table from kind index to attribute and
 * property lists. The small builders make the lists that several kinds share; buildTable combines
 * them and sets the layer flag; kindDefaults runs it on the first request and returns references
 * into the result. Nothing changes the table afterwards, so those references stay valid and
 * ElementRecord can copy from them at any time.
 */
#include "elements/ElementKindDefaults.h"

#include <QHash>

QStringList flipValues() { return {QStringLiteral("0"), QStringLiteral("1")}; }

// The misspelt second text is the name the block drawings use.
QStringList leaderValues() { return {QStringLiteral("Выноска видна"), QStringLiteral("Выноскаа скрыта")}; }

namespace {

using Attribute = KindDefaults::Attribute;
using Property = KindDefaults::Property;

// A space rather than an empty text. parseElementIdText refuses it, so a record whose element_id
// still holds it has no id and ElementRecord::key gives the key of no element.
const QString kBlank = QStringLiteral(" ");

QVector<Attribute> nameAndId()
{
    return {{QStringLiteral("name"), kBlank}, {QStringLiteral("element_id"), kBlank}};
}

QVector<Attribute> rpAttributes()
{
    return {{QStringLiteral("name"), kBlank}, {QStringLiteral("rp_z"), kBlank}, {QStringLiteral("element_id"), kBlank}};
}

QVector<Attribute> tsgAttributes()
{
    return {{QStringLiteral("name"), kBlank}, {QStringLiteral("element_id"), kBlank}, {QStringLiteral("h"), kBlank},
            {QStringLiteral("de"), kBlank}, {QStringLiteral("z"), kBlank}};
}

// The empty allowed list marks a free value, so a record takes the given text itself as its
// default.
Property angle(const QString& value) { return {QStringLiteral("Угол1"), value, {}}; }

// The DM symbols: label offsets, optional angle, shelf, flip and leader.
QVector<Property> dmProperties(const QString* angleValue)
{
    QVector<Property> p{{QStringLiteral("Положение1 X"), QStringLiteral("1.39489"), {}},
                        {QStringLiteral("Положение1 Y"), QStringLiteral("0.895453"), {}}};
    // Null leaves the angle out altogether: a record of kind 12 or 13 then refuses "Угол1", and
    // its markerRotation is the block rotation alone.
    if (angleValue)
        p.append(angle(*angleValue));
    p.append({QStringLiteral("Длина полки"), QStringLiteral("12.0461"), {}});
    // The empty value here is not used: with a list given, initKindDefaults takes the list's first
    // text, so the flip starts as "0".
    p.append({QStringLiteral("Отраженное состояние1"), QString(), flipValues()});
    p.append({QStringLiteral("Видимость1"), QString(), leaderValues()});
    return p;
}

// Wells and points: the leader is called "Выноска".
QVector<Property> wellProperties()
{
    return {{QStringLiteral("Положение1 X"), QStringLiteral("1.39489"), {}},
            {QStringLiteral("Положение1 Y"), QStringLiteral("0.895453"), {}},
            {QStringLiteral("Длина полки"), QStringLiteral("12.0461"), {}},
            {QStringLiteral("Отраженное состояние1"), QString(), flipValues()},
            {QStringLiteral("Выноска"), QString(), leaderValues()}};
}

QVector<Property> rpProperties(bool withAngle)
{
    QVector<Property> p{{QStringLiteral("Положение1 X"), QStringLiteral("2.01741"), {}},
                        {QStringLiteral("Положение1 Y"), QStringLiteral("1.29509"), {}},
                        {QStringLiteral("Длина полки"), QStringLiteral("12.0461"), {}},
                        {QStringLiteral("Отраженное состояние1"), QString(), flipValues()},
                        {QStringLiteral("Видимость1"), QString(), leaderValues()}};
    if (withAngle)
        p.append(angle(QStringLiteral("0.0")));
    return p;
}

// Works on its own copy of the list. The prefix "Заглубление" adds "Заглубление X" with "0" and
// "Заглубление Y" with "5".
QVector<Property> withPair(QVector<Property> p, const QString& prefix)
{
    p.append({prefix + QStringLiteral(" X"), QStringLiteral("0"), {}});
    p.append({prefix + QStringLiteral(" Y"), QStringLiteral("5"), {}});
    return p;
}

QHash<int, KindDefaults> buildTable()
{
    const QString zeroAngle = QStringLiteral("0");
    const QString realZeroAngle = QStringLiteral("0.0");
    QHash<int, KindDefaults> t;
    t[0] = {nameAndId(), dmProperties(&zeroAngle), true};
    t[2] = {nameAndId(), wellProperties(), true};
    // Rows that copy another must come after it: operator[] on a row not yet filled would insert
    // an empty one and copy that.
    t[3] = t[2];
    t[5] = {tsgAttributes(), wellProperties(), true};
    t[7] = {{{QStringLiteral("element_id"), QStringLiteral("0")}, {QStringLiteral("sv_type"), QStringLiteral("0")}}, {}, false};
    t[8] = {rpAttributes(), rpProperties(false), true};
    t[9] = t[8];
    t[10] = {rpAttributes(), rpProperties(true), true};
    t[11] = {nameAndId(), dmProperties(&realZeroAngle), true};
    t[12] = {nameAndId(), dmProperties(nullptr), true};
    t[13] = t[12];
    t[14] = t[2];
    t[15] = t[2];
    t[16] = {{{QStringLiteral("Z"), QStringLiteral("0")}, {QStringLiteral("ELEMENT_ID"), QStringLiteral("0")}}, {}, false};
    t[17] = {{{QStringLiteral("name"), kBlank}, {QStringLiteral("element_id"), kBlank}, {QStringLiteral("Z"), QStringLiteral("0")}},
             wellProperties(), true};
    t[18] = {tsgAttributes(), withPair(wellProperties(), QStringLiteral("Положение2")), true};
    t[19] = {tsgAttributes(), withPair(wellProperties(), QStringLiteral("Заглубление")), true};
    t[20] = t[2];
    t[21] = t[10];
    return t;
}

} // namespace

const KindDefaults& kindDefaults(int kind)
{
    // Built once, at the first call; later calls only look up.
    static const QHash<int, KindDefaults> table = buildTable();
    // An unlisted kind gets this shared empty value, so callers need no null check:
    // initKindDefaults then adds nothing and leaves the layer as it was.
    static const KindDefaults none;
    const auto it = table.constFind(kind);
    return it == table.constEnd() ? none : *it;
}
