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
    double tracking = 1;   // the spacing of its characters, of their own ("\T")
    double oblique = 0;    // the slant of its characters from upright, radians ("\Q", degrees)
    int align = 0;         // in a higher line: on its baseline (0), at its middle (1), at its top (2) ("\A")
    // The indents of the paragraph it starts ("\p"), in text heights: its first line's beyond the
    // left one, the left and the right ones.
    double firstIndent = 0, leftIndent = 0, rightIndent = 0;
    // The alignment its paragraph gives its lines in the text's box ("\pqc;"): -1 none (the text's
    // attachment decides), 0 left, 1 centre, 2 right.
    int paragraphAlign = -1;
};

// Paragraphs ("\P", "\N", a line feed) of runs; `height` the text's height, which "\H" changes
// ("\H2.5;" to 2.5, "\H2x;" to twice the current). Fonts ("\f", "\F") give bold and italic, "\C"
// an index colour, "\c" a true colour (red in its low byte), "\W" the width factor, "\L"/"\l",
// "\O"/"\o", "\K"/"\k" underline, overline and strike-through, "\~" a space the line does not
// break at; "{...}" keeps a format to its group; "\\", "\{", "\}" are the characters. "\A" aligns
// a run in a higher line, "\T" spaces its characters, "\Q" slants them, "\p" gives its paragraph's
// indents and alignment (its tab stops are read and not applied). The caret codes "^J" and "^I"
// are a line feed and a tab. `columnStarts`, where given, gets the paragraphs "\N" starts (a
// column break), by their place.
std::vector<std::vector<MTextRun>> mtextParagraphs(const QString& contents, double height,
                                                   std::vector<std::size_t>* columnStarts = nullptr);

// A multi-line text's lines: its paragraphs broken at blanks where a line would grow wider than
// `width` (none for 0) less its indents, each part of a run with its width as `widthOf` measures it
// (world units). A line is as high as its highest run, `height` when it has none; it starts
// `indent` world units right of the text's left edge (its paragraph's indents in heights `height`).
struct MTextPiece {
    MTextRun run;
    double width = 0;
};
struct MTextLine {
    std::vector<MTextPiece> pieces;
    double width = 0, height = 0, indent = 0;
    int align = -1;  // its paragraph's alignment, as MTextRun::paragraphAlign
    std::size_t paragraph = 0;   // the place of its paragraph
};
std::vector<MTextLine> mtextLayout(const std::vector<std::vector<MTextRun>>& paragraphs, double width, double height,
                                   const std::function<double(const MTextRun&)>& widthOf);
