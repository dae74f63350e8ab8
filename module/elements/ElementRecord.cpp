/*
 * Fills an element record from its kind's defaults, changes its kind, and turns its properties and
 * id into text and back. The kind has to be set first: initKindDefaults creates the attributes and
 * properties, and setAttribute, setDynProperty and parseDynProps accept only names the record
 * already holds. setState takes its colour from the map given at construction, which
 * readStateColors can supply from the database.
 */
#include "elements/ElementRecord.h"

#include "core/ProjectContext.h"
#include "core/Sql.h"
#include "elements/ElementKindDefaults.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

ElementRecord::ElementRecord(NoStateColors) {}

ElementRecord::ElementRecord() : ElementRecord(NoStateColors{}) {}

// With no colour map, setState gives colour 5 for every state.
ElementRecord::ElementRecord(int newKind) : ElementRecord(newKind, QMap<QString, int>()) {}

ElementRecord::ElementRecord(int newKind, const QMap<QString, int>& colours) : ElementRecord(NoStateColors{})
{
    kind = newKind;
    blockName = kindBlockDefName(newKind);
    colorIndex = 5;
    stateId = QStringLiteral("exist");
    initKindDefaults();
    stateColors = colours;
}

void ElementRecord::initKindDefaults()
{
    // Adds what is missing and overwrites nothing, so texts already held survive a call from
    // setKind.
    const KindDefaults& d = kindDefaults(kind);
    for (const KindDefaults::Attribute& a : d.attributes)
        if (!attributes.contains(a.tag))
            attributes.insert(a.tag, a.text);
    for (const KindDefaults::Property& p : d.properties) {
        if (p.allowed.isEmpty()) {
            if (!dynProperties.contains(p.name))
                dynProperties.insert(p.name, p.value);
            continue;
        }
        if (!allowedValues.contains(p.name))
            allowedValues.insert(p.name, p.allowed);
        // The default is the first text of the list the record now holds.
        if (!dynProperties.contains(p.name))
            dynProperties.insert(p.name, allowedValues.value(p.name).value(0));
    }
    if (d.setsLayer)
        layer = kindLayer(kind);
}

RowsRead<QMap<QString, int>> ElementRecord::readStateColors()
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::exec(conn, QStringLiteral("select state_id, colorindex from states"));
    // A refused query is returned as such, so the caller can tell it from a table without states.
    if (!r.tuplesOk())
        return RowsRead<QMap<QString, int>>::refusedBy(conn, r);
    QMap<QString, int> colours;
    for (int i = 0; i < r.rows(); ++i)
        colours.insert(r.text(i, 0), r.toInt(i, 1, 0));
    return colours;
}

// Resets colour, state, rotation and scale, but keeps the attributes and properties held,
// including those the new kind does not have. changeKind does the reverse.
void ElementRecord::setKind(int newKind)
{
    kind = newKind;
    blockName = kindBlockDefName(newKind);
    colorIndex = 5;
    stateId = projectContext().defaultStateId();
    blockRotation = 0;
    scale = 1.0;
    initKindDefaults();
}

bool ElementRecord::changeKind(int newKind)
{
    // The new kind is tried on a separate record, so a refusal leaves this one untouched. Kind 8
    // to kind 0 fails, because "rp_z" is no attribute of kind 0.
    ElementRecord target(newKind);
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it)
        if (!target.setAttribute(it.key(), it.value()))
            return false;
    // Unlike attributes, properties unknown to the new kind are dropped without failing, such as
    // "Угол1" on the way from kind 0 to 12.
    for (auto it = dynProperties.constBegin(); it != dynProperties.constEnd(); ++it)
        target.setDynProperty(it.key(), it.value());
    allowedValues = target.allowedValues;
    attributes = target.attributes;
    dynProperties = target.dynProperties;
    kind = newKind;
    blockName = kindBlockDefName(newKind);
    return true;
}

bool ElementRecord::setAttribute(const QString& tag, const QString& text)
{
    auto it = attributes.find(tag);
    if (it == attributes.end())
        return false;
    *it = text;
    return true;
}

bool ElementRecord::setDynProperty(const QString& name, const QString& value)
{
    auto it = dynProperties.find(name);
    if (it == dynProperties.end())
        return false;
    *it = value;
    return true;
}

bool ElementRecord::setState(const QString& state)
{
    // A state missing from the map is still stored, with colour 5.
    stateId = state;
    colorIndex = stateColors.value(state, 5);
    return true;
}

bool ElementRecord::elementId(int* id) const
{
    const auto it = attributes.constFind(QStringLiteral("element_id"));
    return it != attributes.constEnd() && parseElementIdText(*it, id);
}

ElementKey ElementRecord::key() const
{
    const QString table = kindElementTable(kind);
    int id = -1;
    // Both parts are needed: a kind without a table, or an element_id that is no number, gives the
    // key of no element.
    if (table.isEmpty() || !elementId(&id))
        return ElementKey();
    return ElementKey{table, id};
}

QString ElementRecord::dynPropsText() const
{
    // Two is added per entry for ":" and "|", one more than needed in total, so the text grows
    // without reallocating. The result reads "A:1|B:2"; the separators are not escaped, so names
    // and values must not contain them.
    int size = 0;
    for (auto it = dynProperties.constBegin(); it != dynProperties.constEnd(); ++it)
        size += it.key().size() + it.value().size() + 2;
    QString text;
    text.reserve(size);
    for (auto it = dynProperties.constBegin(); it != dynProperties.constEnd(); ++it) {
        if (it != dynProperties.constBegin())
            text += QLatin1Char('|');
        text += it.key();
        text += QLatin1Char(':');
        text += it.value();
    }
    return text;
}

bool ElementRecord::parseDynProps(const QString& text)
{
    // Read in place: a position's rows are parsed by the hundred thousand. A value the record
    // holds already is left as it is, so a record copied from another keeps sharing its map.
    const QStringRef all(&text);
    // The text's end counts as a last bar, which puts from at size + 1 and ends the loop.
    for (int from = 0; from <= text.size();) {
        int bar = text.indexOf(QLatin1Char('|'), from);
        if (bar < 0)
            bar = text.size();
        const QStringRef part = all.mid(from, bar - from);
        from = bar + 1;
        // A part without ":" names no value (the empty text is one); it is passed over. What
        // follows a second ":" is no part of the value.
        const int colon = part.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QStringRef name = part.left(colon);
        const QStringRef rest = part.mid(colon + 1);
        const int end = rest.indexOf(QLatin1Char(':'));
        const QStringRef value = end < 0 ? rest : rest.left(end);
        // Comparing keys with the reference in place avoids making a string for each name, and
        // constBegin does not detach a shared map.
        auto held = dynProperties.constBegin();
        while (held != dynProperties.constEnd() && held.key() != name)
            ++held;
        // An unknown name stops the reading; values taken from earlier parts stay in the record.
        if (held == dynProperties.constEnd())
            return false;
        if (held.value() != value) {
            // The name is copied out first because insert may detach the map that held points
            // into.
            const QString key = held.key();
            dynProperties.insert(key, value.toString());
        }
    }
    return true;
}

double ElementRecord::markerRotation() const
{
    const auto it = dynProperties.constFind(QStringLiteral("Угол1"));
    if (it == dynProperties.constEnd())
        return blockRotation;
    bool ok = false;
    double angle = it->toDouble(&ok);
    if (!ok)
        angle = 0;
    double sum = angle + blockRotation;
    const double fullTurn = 6.283185307179586;
    // Angles are in radians. One turn at most is taken off: 6.0 + 1.0 gives about 0.717. Negative
    // sums and an exact full turn stay as they are.
    if (sum > fullTurn)
        sum -= fullTurn;
    return sum;
}

QString elementIdText(int id) { return QString::number(id); }

bool parseElementIdText(const QString& text, int* id)
{
    // An id as elementIdText writes it, up to nine digits, is read without the
    // pattern: a write of many elements reads one for every element.
    if (!text.isEmpty() && text.size() <= 9) {
        // Nine digits reach 999999999 at most, which fits an int, so the sum cannot overflow.
        int value = 0;
        bool digits = true;
        for (const QChar c : text) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                digits = false;
                break;
            }
            value = value * 10 + (c.unicode() - '0');
        }
        if (digits) {
            *id = value;
            return true;
        }
    }
    // Takes what the quick path leaves: signs, surrounding spaces and longer numbers. " +15 "
    // gives 15.
    static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?[0-9]+)\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    const qlonglong value = m.captured(1).toLongLong(&ok);
    // 2147483648 fits the wide type but not an int, and is refused. On any failure *id keeps its
    // former value.
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    *id = int(value);
    return true;
}
