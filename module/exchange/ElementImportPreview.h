#pragma once

#include "exchange/ElementImportLines.h"

class PositionNames;

// How the lines of a file become rows in the element import mode.
struct ImportPreviewSettings {
    ImportColumns columns{};
    QString separator;
    bool tsgMode = false;
    double defaultElevation = 0, defaultHeight = 0, defaultGround = 0;
    int catalogId = 0;            // of every row: the catalogue chosen now
    int listPositionId = 0;       // the position entry of the dialog, for rows without one
    QString listPositionName;
};

// The headers of the preview table: 9 columns, 10 with the burial depth.
QStringList importPreviewHeaders(bool tsgMode);

// One line of the preview: the table's texts and the row it gives, if any.
struct ImportPreviewLine {
    QStringList texts;
    bool listed = false;  // false: not well-formed, no row
    ImportRow row;
};

ImportPreviewLine parseImportLine(const ImportLine& line, const ImportPreviewSettings& settings, PositionNames& positions);
