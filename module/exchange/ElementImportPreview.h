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

// One line of the preview: the row it gives, if any.
struct ImportPreviewLine {
    bool listed = false;    // false: not well-formed or not decodable, no row
    bool decodable = true;  // false: bytes the chosen encoding cannot read
    ImportRow row;
};

ImportPreviewLine parseImportLine(const ImportLine& line, const ImportPreviewSettings& settings, PositionNames& positions);

// The preview table's texts of a row (listed), one a header of importPreviewHeaders.
QStringList importRowTexts(const ImportRow& row, bool tsgMode);
// The preview table's texts of a line: its row's, or, for a line that gives none, empty cells and
// the status saying why.
QStringList importPreviewTexts(const ImportPreviewLine& line, bool tsgMode);
