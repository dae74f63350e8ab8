#pragma once

#include <QString>

// Writes a text on the host's command line as it stands (no line break added).
void hostPrint(const QString& text);
