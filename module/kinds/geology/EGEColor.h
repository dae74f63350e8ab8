#pragma once

#include <QColor>
#include <QString>

// The background colour of a catalogue entry: "#" (optional) and exactly six
// hexadecimal digits give that colour; anything else gives white.
QColor egeColor(const QString& colorHex);
