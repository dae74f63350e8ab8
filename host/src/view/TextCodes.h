#pragma once

// The format codes of texts as the view shows them: the specials of TEXT and MTEXT ("%%d" a
// degree sign, "%%p" plus-minus, "%%c" a diameter sign, "%%%" a percent sign, "%%nnn" the
// character of that code; "%%u" and "%%o" underline and overline switches), and MTEXT's inline
// codes, read into paragraphs of runs of one format each.

#include <QColor>
#include <QString>

#include <functional>
#include <vector>

// The text with its specials replaced; the underline and overline switches left out, or
// reported in `underline` and `overline` (whether any part is underlined, overlined).
QString textWithSpecials(const QString& text, bool* underline = nullptr, bool* overline = nullptr);

struct MTextRun {
    QString text;          // for a stacked run, its upper part
    QString below;         // a stacked run's lower part ("\S1/2;", "\S1^2;", "\S1#2;")
    bool stacked = false;
    bool fraction = false; // a stacked run with a bar between its parts ("/")
    bool bold = false, italic = false, underline = false, overline = false, strike = false;
    QColor color;          // invalid: the entity's colour
    int colorIndex = -1;   // an index colour ("\C1;"), -1 for none
    double height = 0;     // world units
    double widthFactor = 1;
};

// Paragraphs ("\P", "\N", a line feed) of runs; `height` the text's height, which "\H" changes
// ("\H2.5;" to 2.5, "\H2x;" to twice the current). Fonts ("\f", "\F") give bold and italic, "\C"
// an index colour, "\c" a true colour (red in its low byte), "\W" the width factor, "\L"/"\l",
// "\O"/"\o", "\K"/"\k" underline, overline and strike-through, "\~" a space the line does not
// break at; "{...}" keeps a format to its group; "\\", "\{", "\}" are the characters. Alignment,
// tracking, slant and paragraph codes ("\A", "\T", "\Q", "\p") are read and not applied.
std::vector<std::vector<MTextRun>> mtextParagraphs(const QString& contents, double height);

// A multi-line text's lines: its paragraphs broken at blanks where a line would grow wider than
// `width` (none for 0), each part of a run with its width as `widthOf` measures it (world units).
// A line is as high as its highest run, `height` when it has none.
struct MTextPiece {
    MTextRun run;
    double width = 0;
};
struct MTextLine {
    std::vector<MTextPiece> pieces;
    double width = 0, height = 0;
};
std::vector<MTextLine> mtextLayout(const std::vector<std::vector<MTextRun>>& paragraphs, double width, double height,
                                   const std::function<double(const MTextRun&)>& widthOf);
