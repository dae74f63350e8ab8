/*
 * Turns an element record into the SQL text that loads, inserts or updates its element row and its
 * props row; nothing here runs a statement, and the connection serves only to escape texts. The
 * kind selects the tables, and a kind without them gives an empty text. Values become literals and
 * nine-decimal numbers, then go into a numbered pattern or are joined to fixed text. The props
 * INSERT needs the id that the element INSERT returns, so it comes second.
 */
#include "elements/ElementStatements.h"

#include "core/Sql.h"
#include "elements/ElementKinds.h"
#include "elements/ElementRecord.h"

#include <charconv>
#include <cmath>

namespace elementsql {

QString elementTable(int kind) { return kindElementTable(kind); }

QString propsTable(int kind)
{
    QString table = kindElementTable(kind);
    if (table.isEmpty())
        return table;
    // Cuts the last eight characters without looking at them, so an element table's name has to
    // end in "elements": igs_elements gives igs_dynprops. sizeof counts the literal's closing
    // zero, hence the - 1.
    table.chop(int(sizeof("elements") - 1));
    return table + QStringLiteral("dynprops");
}

bool isTsgKind(int kind) { return kindFamily(kind) == ElementFamily::TSG; }

namespace {

// std::to_chars gives the digits Qt gives, many times faster, except where
// the tenth decimal is an exact half: Qt rounds it up, to_chars to even.
// Such a value has exactly ten binary places (value * 1024 an odd whole
// number); it and what lies outside to_chars' range here (very large, not
// finite) go through Qt. Zero is written as Qt writes either sign of it.
bool writtenAsQtWritesIt(double value)
{
    // Multiplying by a power of two is exact for values in range. 1/1024 = 0.0009765625 gives 1,
    // which is odd: Qt writes 0.000976563 where to_chars would write 0.000976562. 0.5 gives 512,
    // which is even, and stays with to_chars.
    const double tenthPlaces = value * 1024;
    const bool half = tenthPlaces == std::floor(tenthPlaces) && std::fmod(tenthPlaces, 2.0) != 0;
    // Negated rather than written as >=, because such a comparison with NaN is false and NaN has
    // to go to Qt too.
    return !(std::fabs(value) < 1e15) || half;
}

const char kZero[] = "0.000000000";

// The digits of a value that is neither zero nor written by Qt.
int realDigits(char (&digits)[40], double value)
{
    // Below 1e15 the text is at most a sign, 15 digits, the point and nine decimals, 26
    // characters, so it fits and the error code goes unread.
    return int(std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 9).ptr - digits);
}

} // namespace

void appendReal(QString& out, double value)
{
    // Tested first because it also holds for -0.0, which to_chars would write with a minus sign.
    if (value == 0) {
        out += QLatin1String(kZero);
    } else if (writtenAsQtWritesIt(value)) {
        out += QString::number(value, 'f', 9);
    } else {
        char digits[40];
        // to_chars writes no closing zero, so the length is passed along.
        out += QLatin1String(digits, realDigits(digits, value));
    }
}

QString realOrNull(double value) { return std::isnan(value) ? QStringLiteral("NULL") : real(value); }

double storedReal(double value)
{
    // The server reads the text as strtod does: the nearest double, as from_chars.
    char digits[40];
    QByteArray qtDigits;
    const char* begin = digits;
    const char* end = digits;
    // These branches have to match those of appendReal, or a value sent in binary would differ
    // from the same value sent as text. 1.0 / 3 becomes 0.333333333, and the double nearest to
    // that text is returned.
    if (value == 0) {
        begin = kZero;
        end = kZero + sizeof kZero - 1;
    } else if (writtenAsQtWritesIt(value)) {
        qtDigits = QString::number(value, 'f', 9).toLatin1();
        begin = qtDigits.constData();
        end = begin + qtDigits.size();
    } else {
        end = digits + realDigits(digits, value);
    }
    double stored = 0;
    std::from_chars(begin, end, stored);
    return stored;
}

QString real(double value)
{
    QString out;
    appendReal(out, value);
    return out;
}

QString substitute(const QString& pattern, const QStringList& args)
{
    QString out;
    out.reserve(pattern.size() + 64 * args.size());
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size() && pattern.at(i + 1).isDigit()) {
            int n = pattern.at(i + 1).digitValue();
            int used = 1;
            // Two digits are taken together only if there are that many arguments: %14 is the
            // fourteenth of 14, but with three arguments it is the first one followed by a 4.
            if (i + 2 < pattern.size() && pattern.at(i + 2).isDigit()) {
                const int two = n * 10 + pattern.at(i + 2).digitValue();
                if (two >= 1 && two <= args.size()) {
                    n = two;
                    used = 2;
                }
            }
            // A number outside the arguments, such as %5 of three, is copied as it stands.
            if (n >= 1 && n <= args.size()) {
                out += args.at(n - 1);
                i += used;
                continue;
            }
        }
        out += c;
    }
    return out;
}

namespace {

QString text(PGconn* conn, const QString& value) { return sql::literal(conn, value); }

QString attribute(PGconn* conn, const ElementRecord& r, const char* tag)
{
    return text(conn, r.attributes.value(QString::fromLatin1(tag)));
}

} // namespace

namespace {

// The element rows of the kind joined to their props rows; `rows` names them
// in the FROM clause (%1 the element table, %2 the props table). The state's
// colour is joined (a state is one row of its key): asked for each row, it
// took the server about twice as long to read 100,000 elements by their ids.
QString loadFrom(int kind, const QString& rows, const QString& condition)
{
    const QString table = elementTable(kind);
    if (table.isEmpty())
        return QString();
    // loadFromRow reads these columns by place, so the two must change together. Both lists agree
    // up to position_id, column 12; TSG rows add e and catalog_id, and row_version comes last in
    // either. The left joins keep an element without a props row or a matching state.
    const QString pattern = isTsgKind(kind)
        ? QStringLiteral("select element_id, element_name, %1.state_id, state_colors.colorindex as ci,x, y, z, h, block_rotation, marker_rotation, scale, props, position_id,e,catalog_id, row_version from %4 left join states state_colors on state_colors.state_id = %1.state_id where %3")
        : QStringLiteral("select element_id, element_name, %1.state_id, state_colors.colorindex as ci,x, y, z, h, block_rotation, marker_rotation, scale, props, position_id, row_version  from %4 left join states state_colors on state_colors.state_id = %1.state_id where %3");
    // rows gets its table names in a substitution of its own, since placeholders inside an
    // argument are not replaced.
    return substitute(pattern, {table, propsTable(kind), condition,
                                substitute(rows, {table, propsTable(kind)})});
}

QString loadWhere(int kind, const QString& condition)
{
    // using merges the two element_id columns, so the select list and the condition can name it
    // without a table.
    return loadFrom(kind, QStringLiteral("%1 left join %2 using (element_id)"), condition);
}

QString loadWhere(int kind, const QString& column, int value)
{
    return loadWhere(kind, column + QStringLiteral(" = ") + QString::number(value));
}

} // namespace

QString load(int kind, int elementId) { return loadWhere(kind, QStringLiteral("element_id"), elementId); }

QString loadOfPosition(int kind, int positionId) { return loadWhere(kind, QStringLiteral("position_id"), positionId); }

// r.h, r.positionId, r.e and r.catalogId are not looked at: the arguments take their place.
QString elementInsert(PGconn* conn, const ElementRecord& r, double height, int position, double e, int catalog,
                      const QString& tsgState)
{
    const QString table = elementTable(r.kind);
    if (table.isEmpty())
        return QString();
    if (isTsgKind(r.kind)) {
        return substitute(
            QStringLiteral("INSERT INTO %14 (type_id,element_name,state_id,position_id,x, y, z, h,e, catalog_id, block_rotation, marker_rotation,scale) VALUES (%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,%12,%13) returning element_id"),
            {text(conn, kindCode(r.kind)), attribute(conn, r, "name"), text(conn, tsgState), QString::number(position),
             realOrNull(r.x), realOrNull(r.y), realOrNull(r.z), realOrNull(height), realOrNull(e),
             QString::number(catalog), realOrNull(r.blockRotation), realOrNull(r.markerRotation()), realOrNull(r.scale),
             table});
    }
    // Other kinds start in the fixed state "exist"; tsgState, e and catalog are not used for them.
    return substitute(
        QStringLiteral("INSERT INTO %12 (type_id,element_name,state_id,position_id,x , y, z, h,block_rotation, marker_rotation,scale) VALUES (%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11) returning element_id"),
        {text(conn, kindCode(r.kind)), attribute(conn, r, "name"), text(conn, QStringLiteral("exist")),
         QString::number(position), realOrNull(r.x), realOrNull(r.y), realOrNull(r.z), realOrNull(height),
         realOrNull(r.blockRotation), realOrNull(r.markerRotation()), realOrNull(r.scale), table});
}

QString propsInsert(PGconn* conn, const ElementRecord& r, int elementId)
{
    const QString table = propsTable(r.kind);
    if (table.isEmpty())
        return QString();
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (element_id,props) VALUES (") +
           QString::number(elementId) + QLatin1Char(',') + text(conn, r.dynPropsText()) + QLatin1Char(')');
}

// Each form ends with its WHERE condition, so updateRows can append a version condition and a
// RETURNING clause. None writes state_id, so the stored state stays.
QString elementUpdate(PGconn* conn, const ElementRecord& r, int elementId, bool withPosition)
{
    const QString table = elementTable(r.kind);
    if (table.isEmpty())
        return QString();
    const QString code = text(conn, kindCode(r.kind));
    const QString name = attribute(conn, r, "name");
    const QString id = QString::number(elementId);
    if (!withPosition) {
        return substitute(
            QStringLiteral("UPDATE %9 SET (type_id, element_name, x, y, block_rotation, marker_rotation,scale) = (%1,%2,%3,%4,%5,%6,%7) WHERE element_id = %8"),
            {code, name, realOrNull(r.x), realOrNull(r.y), realOrNull(r.blockRotation), realOrNull(r.markerRotation()),
             realOrNull(r.scale), id, table});
    }
    // -1 stands for no position: the column is then left out, which keeps the stored one.
    const bool position = r.positionId != -1;
    if (isTsgKind(r.kind)) {
        if (!position) {
            return substitute(
                QStringLiteral("UPDATE %1 SET (type_id, element_name, x,  y,  z , h , e, catalog_id ,block_rotation, marker_rotation,scale) =(%2,%3, %4, %5, %6, %7, %8,%9, %10, %11, %12) WHERE element_id = %13"),
                {table, code, name, realOrNull(r.x), realOrNull(r.y), realOrNull(r.z), realOrNull(r.h), realOrNull(r.e),
                 QString::number(r.catalogId), realOrNull(r.blockRotation), realOrNull(r.markerRotation()),
                 realOrNull(r.scale), id});
        }
        return substitute(
            QStringLiteral("UPDATE %1 SET (type_id, element_name,position_id, x,  y,  z , h , e, catalog_id ,block_rotation, marker_rotation,scale) = (%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,%12,%13) WHERE element_id = %14"),
            {table, code, name, QString::number(r.positionId), realOrNull(r.x), realOrNull(r.y), realOrNull(r.z),
             realOrNull(r.h), realOrNull(r.e), QString::number(r.catalogId), realOrNull(r.blockRotation),
             realOrNull(r.markerRotation()), realOrNull(r.scale), id});
    }
    if (!position) {
        return substitute(
            QStringLiteral("UPDATE %1 SET (type_id, element_name, x, y, z , h ,block_rotation, marker_rotation,scale) = (%2,%3,%4,%5,%6,%7,%8,%9,%10) WHERE element_id = %11"),
            {table, code, name, realOrNull(r.x), realOrNull(r.y), realOrNull(r.z), realOrNull(r.h),
             realOrNull(r.blockRotation), realOrNull(r.markerRotation()), realOrNull(r.scale), id});
    }
    // The position is appended as %12 though its column comes third, so %4 to %11 mean the same as
    // in the form above.
    return substitute(
        QStringLiteral("UPDATE %1 SET (type_id, element_name,position_id, x, y, z , h ,block_rotation, marker_rotation,scale) = (%2,%3,%12,%4,%5,%6,%7,%8,%9,%10) WHERE element_id = %11"),
        {table, code, name, realOrNull(r.x), realOrNull(r.y), realOrNull(r.z), realOrNull(r.h), realOrNull(r.blockRotation),
         realOrNull(r.markerRotation()), realOrNull(r.scale), id, QString::number(r.positionId)});
}

QString propsUpdate(PGconn* conn, const ElementRecord& r, int elementId)
{
    const QString table = propsTable(r.kind);
    if (table.isEmpty())
        return QString();
    return QStringLiteral("UPDATE ") + table + QStringLiteral(" SET props = ") + text(conn, r.dynPropsText()) +
           QStringLiteral(" WHERE element_id = ") + QString::number(elementId);
}

} // namespace elementsql
