#pragma once

#include "support/HostDocument.h"

#include <QString>

// A fresh host drawing whose current layer is "SECTION" (so the section line's
// layer exists), with the group clock fixed; closed again at the end.
class SectionDrawing : public HostDocument
{
public:
    SectionDrawing();
    ~SectionDrawing();

    // The lines of the dump that start with the prefix.
    QStringList dumpLines(const QString& prefix) const;
};

// The golden text of tests/maps/temperature/golden/<name>; a missing file gives a null text.
// With VELKA_UPDATE_GOLDEN set the actual text is written there first (review the diff).
QString goldenText(const QString& name, const QString& actual);
