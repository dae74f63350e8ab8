/*
 * Turns lines of an import file into rows, and rows into the texts of the preview table.
 * parseImportLine cuts a line into cells, reads each by the column of its role, fills gaps from
 * the settings and marks the row invalid where a cell cannot be used. importPreviewTexts then
 * gives one text a header, through importRowTexts when the line gave a row. The column order of
 * importPreviewHeaders and importRowTexts has to stay the same, burial included.
 */
#include "exchange/ElementImportPreview.h"

#include "exchange/PositionNames.h"
#include "core/NameLimits.h"

#include <cmath>

QStringList importPreviewHeaders(bool tsgMode)
{
    QStringList headers = {QStringLiteral("Имя"), QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Абс.отметка"),
                           QStringLiteral("Отм. земли"), QStringLiteral("h")};
    if (tsgMode)
        headers << QStringLiteral("Заглубление");
    headers << QStringLiteral("Позиция") << QStringLiteral("Поворот маркера") << QStringLiteral("Статус");
    return headers;
}

namespace {

QString fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

} // namespace

ImportPreviewLine parseImportLine(const ImportLine& line, const ImportPreviewSettings& s, PositionNames& positions)
{
    ImportPreviewLine out;
    QString text = line.text;
    text.remove(QLatin1Char('"'));
    const QStringList cells = splitImportLine(text, s.separator);
    out.decodable = line.decodable;
    // The cells are indexed below without a bounds check, so this test has to come first. A line
    // stopped here keeps listed false.
    if (!line.decodable || !isWellFormed(cells.size(), s.columns))
        return out;
    const ImportColumns& col = s.columns;
    auto cell = [&](ImportRole role) { return cells[col[role]].trimmed(); };
    auto has = [&](ImportRole role) { return col[role] >= 0; };

    ImportRow& row = out.row;
    out.listed = true;
    // From here on valid only goes from true to false, so a good cell cannot clear an earlier
    // failure; a refused row is still listed.
    row.valid = true;
    row.catalogId = s.catalogId;
    row.name = cell(RoleName);
    if (row.name.isEmpty())
        row.valid = false;
    // A name longer than a block label, a report cell or a file name carries
    // refuses its line; the table shows its start.
    if (row.name.size() > kNameLimit) {
        row.valid = false;
        row.fault = tooLongText(QStringLiteral("Имя элемента")) + QStringLiteral(" (в нем %1)").arg(row.name.size());
    }
    // Coordinates, heights and burial in metres ("100 мм" is 0.1; "°C" is no length).
    constexpr measurenumber::Unit metres = measurenumber::Unit::Metre;
    row.x = parseImportNumber(cells[col[RoleX]], metres);
    row.y = parseImportNumber(cells[col[RoleY]], metres);
    // An unreadable number comes back as infinity. Coordinates have no default to fall back on, so
    // the row is refused.
    if (std::isinf(row.x) || std::isinf(row.y))
        row.valid = false;

    auto numberOr = [&](ImportRole role, double fallback) {
        // A cell that is no one whole number ("1.234.5") refuses the line;
        // only one with no number at all takes the default.
        if (refusedImportNumber(cells[col[role]], metres))
            row.valid = false;
        const double v = parseImportNumber(cells[col[role]], metres);
        return std::isinf(v) ? fallback : v;
    };
    row.z = has(RoleElevation) ? numberOr(RoleElevation, s.defaultElevation) : s.defaultElevation;
    row.height = has(RoleHeight) ? numberOr(RoleHeight, s.defaultHeight) : s.defaultHeight;
    row.ground = has(RoleGround) ? numberOr(RoleGround, s.defaultGround) : s.defaultElevation - s.defaultHeight;
    // Elevation is ground plus height, so two columns give the third: with ground 100, no
    // elevation column and a height of 1.5, read or default, z becomes 101.5. With all three
    // columns the values stay as read, even if they do not add up.
    if (has(RoleElevation) && has(RoleHeight) && !has(RoleGround))
        row.ground = row.z - row.height;
    else if (has(RoleElevation) && has(RoleGround) && !has(RoleHeight))
        row.height = row.z - row.ground;
    else if (has(RoleGround) && !has(RoleElevation))
        row.z = row.ground + row.height;

    if (has(RoleBurial)) {
        // Burial has no default, unlike the heights: a cell without a number refuses the row.
        const double e = parseImportNumber(cell(RoleBurial), metres);
        if (std::isinf(e))
            row.valid = false;
        else
            row.e = e;
    }
    if (!has(RolePosition) || cell(RolePosition).isEmpty()) {
        row.positionId = s.listPositionId;
        row.positionName = s.listPositionName;
    } else {
        row.positionName = cell(RolePosition);
        const RowsRead<int> position = positions.idOf(row.positionName);
        // With valid still true, -1 means a name the database does not have yet, and the run
        // creates that position. A failed read gives -1 too, so it has to clear valid below.
        row.positionId = position ? *position : -1;
        // Every row of the position holds one copy of its name.
        row.positionName = positions.sharedName(row.positionName);
        // A position that could not be read is not one to create.
        if (!position) {
            row.valid = false;
            row.fault = QStringLiteral("позиция не прочитана из базы данных: %1").arg(position.why());
        }
    }
    if (has(RoleRotation)) {
        // Degrees in the file, radians in the row: 90 becomes about 1.5708.
        const double degrees = parseImportNumber(cell(RoleRotation), measurenumber::Unit::Plain);
        if (std::isinf(degrees))
            row.valid = false;
        else
            row.rotation = degrees * M_PI / 180;
    }
    return out;
}

QStringList importRowTexts(const ImportRow& row, bool tsgMode)
{
    QStringList texts;
    texts << (row.fault.isEmpty() ? row.name : row.name.left(40) + QStringLiteral("…")) << fixed(row.x, 3) << fixed(row.y, 3) << fixed(row.z, 3) << fixed(row.ground, 3) << fixed(row.height, 3);
    if (tsgMode)
        texts << fixed(row.e, 3);
    // Rotation is shown in degrees again; the run leaves the marker angle alone when it is
    // infinite. A fault text, where there is one, takes the place of the general error word.
    texts << QStringLiteral("%1 (ID:%2)").arg(row.positionName, QString::number(row.positionId))
          << (std::isinf(row.rotation) ? QStringLiteral("inf") : fixed(row.rotation * 180 / M_PI, 6))
          << (row.valid ? QStringLiteral("OK") : row.fault.isEmpty() ? QStringLiteral("Ошибка") : row.fault);
    return texts;
}

QStringList importPreviewTexts(const ImportPreviewLine& line, bool tsgMode)
{
    if (line.listed)
        return importRowTexts(line.row, tsgMode);
    QStringList texts;
    // Blanks fill all columns but the last, 8 of 9 or 9 of 10, so that the status lands under its
    // own header.
    for (int c = 0; c < importPreviewHeaders(tsgMode).size() - 1; ++c)
        texts << QString();
    texts << (line.decodable ? QStringLiteral("Ошибка") : undecodableLineStatus());
    return texts;
}
