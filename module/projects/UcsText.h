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
    // False when parse found a number field missing or no one number.
    bool readable = true;

    // Ten fields joined with "&": the name, then origin, X axis and Y axis,
    // each number with six decimals or as many more as it holds (parse gives
    // the same doubles back).
    QString format() const;
    // Splits at "&" keeping empty fields; each number field is read by the one
    // reader's rule for a bare number (core/MeasureNumber.h). A missing
    // field or one that holds no one number ("", "x", "inf", "1e400") makes
    // the system unreadable (`readable` false, that field 0): never a system
    // with an axis of 0.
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
