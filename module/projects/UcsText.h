#pragma once

#include <QString>
#include <array>

// A named coordinate system as the project stores it in ucs_data: the name,
// the origin and the X and Y axes (the Z axis follows from them).
struct UcsText
{
    QString name;
    std::array<double, 3> origin{{0, 0, 0}};
    std::array<double, 3> xAxis{{0, 0, 0}};
    std::array<double, 3> yAxis{{0, 0, 0}};

    // Ten fields joined with "&": the name, then origin, X axis and Y axis,
    // each number with six decimals or as many more as it holds (parse gives
    // the same doubles back).
    QString format() const;
    // Splits at "&" keeping empty fields; a missing field or one that does not
    // read as a number gives 0.
    static UcsText parse(const QString& text);
    // The text with its first field (the name) replaced.
    static QString renamed(const QString& text, const QString& name);
};

// Names of stored coordinate systems keep none of < > \ / " ' : ? * | , =
// (nor "&", which separates the fields of the stored text), nor any other
// character that the drawing's symbol names refuse (";", "`", control
// characters), so that a stored system can always be added to a drawing.
// Taken out (as the drawing's names are copied), then trimmed:
QString ucsNameRemovingForbidden(const QString& name);
// Each replaced by a blank (as the user renames), then trimmed:
QString ucsNameReplacingForbidden(const QString& name);
// The key a drawing's coordinate system is offered under: "position-name",
// filtered and trimmed.
QString ucsKey(const QString& positionName, const QString& ucsName);
