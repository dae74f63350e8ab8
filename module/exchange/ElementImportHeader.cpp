/*
 * Recognises a header row in an element list and works out which column plays which role. A
 * caption is first reduced to a plain form and then looked up whole in a fixed table of Russian
 * and English names, so a new synonym must be entered in that reduced form. Reading a row builds
 * on this lookup, cell by cell. The summary goes the other way, from assigned columns back to
 * captions for the user.
 */
#include "exchange/ElementImportHeader.h"

#include <QRegularExpression>

#include <map>

namespace {

// Indexed by ImportRole, so the order must follow that enum.
const char* const kRoleCaptions[RoleCount] = {"Имя", "X", "Y", "Абс. отм.", "Отм. Земли", "Заглубление", "Высота", "Позиция", "Поворот маркера"};

// The caption reduced to what tells the role: lower case, without quotes, a
// unit, points and repeated blanks.
QString reduced(const QString& caption)
{
    QString text = caption.toLower();
    text.remove(QLatin1Char('"'));
    // Matches only at the end of the text: a last comma with what follows it, or a closing pair of
    // round or square brackets. It has to run before points become blanks: "Абс. отм., м" loses ",
    // м" and then ends as "абс отм".
    static const QRegularExpression unit(QStringLiteral("\\s*(,\\s*[^,]*|\\([^)]*\\)|\\[[^\\]]*\\])\\s*$"));
    text.remove(unit);
    text.replace(QLatin1Char('.'), QLatin1Char(' '));
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    text = text.simplified();
    // A lone Cyrillic letter looking like the Latin one.
    if (text == QStringLiteral("х"))
        return QStringLiteral("x");
    if (text == QStringLiteral("у"))
        return QStringLiteral("y");
    // The same swap for a last word of one letter: "координата" followed by a Cyrillic "х" gets
    // the Latin one. A word merely ending in that letter is untouched, since a blank or the start
    // of the text must precede it.
    text.replace(QRegularExpression(QStringLiteral("(^|\\s)х$")), QStringLiteral("\\1x"));
    text.replace(QRegularExpression(QStringLiteral("(^|\\s)у$")), QStringLiteral("\\1y"));
    return text;
}

const std::map<QString, ImportRole>& captionRoles()
{
    static const std::map<QString, ImportRole> roles = [] {
        std::map<QString, ImportRole> m;
        // emplace() keeps the first entry, so a name listed under two roles would belong to the
        // earlier one.
        const auto add = [&m](ImportRole role, std::initializer_list<const char*> names) {
            for (const char* name : names)
                m.emplace(QString::fromUtf8(name), role);
        };
        add(RoleName, {"имя", "название", "наименование", "имя элемента", "марка", "точка", "пункт", "name", "point"});
        add(RoleX, {"x", "координата x", "coord x", "coordinate x", "east", "easting", "восток"});
        add(RoleY, {"y", "координата y", "coord y", "coordinate y", "north", "northing", "север"});
        add(RoleElevation, {"отметка", "абс отм", "абс отметка", "абсолютная отметка", "высотная отметка", "отметка марки",
                            "z", "elevation", "elev"});
        add(RoleGround, {"отметка земли", "отм земли", "земля", "ground", "ground level"});
        add(RoleBurial, {"заглубление", "глубина", "burial", "depth"});
        add(RoleHeight, {"высота", "h", "height"});
        add(RolePosition, {"позиция", "position"});
        add(RoleRotation, {"поворот", "поворот маркера", "угол", "угол поворота", "rotation", "angle"});
        return m;
    }();
    return roles;
}

} // namespace

ImportRole importRoleOfCaption(const QString& caption)
{
    const auto found = captionRoles().find(reduced(caption));
    return found == captionRoles().end() ? RoleCount : found->second;
}

bool readImportHeader(const QStringList& cells, ImportColumns* columns)
{
    // Filled apart from the result, so a refused line leaves *columns as it was.
    ImportColumns read;
    read.fill(-1);
    static const QRegularExpression digit(QStringLiteral("\\d"));
    for (int c = 0; c < cells.size(); ++c) {
        const ImportRole role = importRoleOfCaption(cells[c]);
        if (role == RoleCount) {
            // A digit in a cell without a role marks a data line: "точка;100;200" names a role in
            // its first cell but fails at "100". An unknown caption without digits is accepted and
            // its column stays unassigned.
            if (cells[c].contains(digit))
                return false;
            continue;
        }
        // Two captions for one role, as in "Имя;Марка;X;Y", leave the choice open, so the line is
        // refused.
        if (read[role] >= 0)
            return false;
        read[role] = c;
    }
    if (read[RoleName] < 0 || read[RoleX] < 0 || read[RoleY] < 0)
        return false;
    *columns = read;
    return true;
}

QString importRoleCaption(ImportRole role)
{
    return role >= 0 && role < RoleCount ? QString::fromUtf8(kRoleCaptions[role]) : QString();
}

QString importColumnsSummary(const ImportColumns& columns, int columnCount)
{
    QStringList parts, missing;
    // Columns form the outer loop to give file order; a column holding two roles is listed once
    // for each.
    for (int c = 0; c < columnCount; ++c) {
        for (int role = 0; role < RoleCount; ++role)
            if (columns[role] == c)
                parts << QStringLiteral("%1 — %2").arg(c + 1).arg(importRoleCaption(ImportRole(role)));
    }
    // Only the three required roles are reported. With name, Y and X in columns 0, 1 and 2 but a
    // file of two columns, X is named as missing.
    for (const ImportRole role : {RoleName, RoleX, RoleY})
        if (columns[role] < 0 || columns[role] >= columnCount)
            missing << importRoleCaption(role);
    QString text = parts.isEmpty() ? QStringLiteral("ни один столбец не назначен") : parts.join(QStringLiteral(", "));
    if (!missing.isEmpty())
        text += QStringLiteral("; нет столбца: %1").arg(missing.join(QStringLiteral(", ")));
    return text;
}
