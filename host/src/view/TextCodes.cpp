/*
 * Turns the coded contents of drawing texts into plain characters, then into formatted runs, then
 * into lines of measured width. mtextParagraphs walks the contents once with a current format, and
 * each run is a copy of that format with the text collected under it; its text goes through
 * textWithSpecials on the way. mtextLayout takes those paragraphs, measures them word by word
 * through the caller's function and breaks them into lines. Codes that cannot be read are kept as
 * text or leave the format as it was, so no input is refused.
 */
#include "TextCodes.h"

#include <algorithm>
#include <cmath>

namespace {

// The value of a code up to its ";" (or the end), from `i`; `i` is left after the ";".
QString argument(const QString& s, int& i)
{
    // Without a ";" the value runs to the end of the string. From 0, "2.5;abc" gives "2.5" and
    // leaves `i` at 4.
    const int end = s.indexOf(QLatin1Char(';'), i);
    const QString value = s.mid(i, end < 0 ? -1 : end - i);
    i = end < 0 ? s.size() : end + 1;
    return value;
}

// A stacked value: "\S" up to ";", split at its first unescaped "^", "/" or "#".
void stackedRun(const QString& value, MTextRun& run)
{
    QString upper, lower;
    QChar divider;
    for (int k = 0; k < value.size(); ++k) {
        const QChar c = value[k];
        // The character after a backslash is taken as it is, so an escaped "/" does not split; a
        // lone backslash at the end is kept as text.
        if (c == QLatin1Char('\\') && k + 1 < value.size()) {
            (divider.isNull() ? upper : lower) += value[++k];
        } else if (divider.isNull() && (c == QLatin1Char('^') || c == QLatin1Char('/') || c == QLatin1Char('#'))) {
            // Only the first divider splits: "1/2/3" gives "1" above and "2/3" below.
            divider = c;
        } else {
            (divider.isNull() ? upper : lower) += c;
        }
    }
    // Without a divider everything lands in the upper part and the lower one is empty, yet the run
    // still counts as stacked.
    run.text = upper.trimmed();
    run.below = lower.trimmed();
    run.stacked = true;
    run.fraction = divider == QLatin1Char('/');
}

// A paragraph's properties ("\pxi-3,l5,r2,qc,t4,8;"): its first line's, left and right indents;
// tab stops and alignment are passed over.
void paragraphIndents(QString value, MTextRun& format)
{
    // The "x" comes before the first item without a comma, so it must go for that item to be read:
    // "xi-3,l5,qc" gives a first indent of -3, a left one of 5 and centred lines.
    if (value.startsWith(QLatin1Char('x')))
        value.remove(0, 1);
    for (const QString& part : value.split(QLatin1Char(','))) {
        if (part.isEmpty())
            continue;
        if (part[0] == QLatin1Char('q') && part.size() == 2) {
            const QChar how = part[1];
            format.paragraphAlign = how == QLatin1Char('c') ? 1 : how == QLatin1Char('r') ? 2 : 0;
            continue;
        }
        bool ok = false;
        const double v = part.mid(1).toDouble(&ok);
        // Of "t4,8" the first item is a number but matches no letter below, and the second has
        // nothing after its first character and stops here.
        if (!ok)
            continue;
        if (part[0] == QLatin1Char('i'))
            format.firstIndent = v;
        else if (part[0] == QLatin1Char('l'))
            format.leftIndent = v;
        else if (part[0] == QLatin1Char('r'))
            format.rightIndent = v;
    }
}

} // namespace

QString textWithSpecials(const QString& text, bool* underline, bool* overline)
{
    // Both flags are cleared before the early return, so a caller gets a definite answer for a
    // text without codes too.
    if (underline)
        *underline = false;
    if (overline)
        *overline = false;
    if (!text.contains(QLatin1String("%%")))
        return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // A code needs a character after its two percent signs; a "%%" that ends the text is
        // copied as it stands.
        if (text[i] != QLatin1Char('%') || i + 2 >= text.size() || text[i + 1] != QLatin1Char('%')) {
            out += text[i];
            continue;
        }
        const QChar code = text[i + 2].toLower();
        if (code == QLatin1Char('d'))
            out += QChar(0x00B0);
        else if (code == QLatin1Char('p'))
            out += QChar(0x00B1);
        else if (code == QLatin1Char('c'))
            out += QChar(0x2300);
        else if (code == QLatin1Char('%'))
            out += QLatin1Char('%');
        else if (code == QLatin1Char('u')) {
            // The flag only ever goes up: a second switch that ends the underline does not clear
            // it, as it tells whether any part is underlined.
            if (underline)
                *underline = true;
        } else if (code == QLatin1Char('o')) {
            if (overline)
                *overline = true;
        } else if (code.isDigit()) {
            // At most three digits are taken, so "%%0655" gives "A" and then "5". `i` is left on
            // the last digit for the loop to step past, hence the continue around the usual step
            // of 2.
            int end = i + 2;
            while (end < text.size() && end < i + 5 && text[end].isDigit())
                ++end;
            out += QChar(text.mid(i + 2, end - i - 2).toInt());
            i = end - 1;
            continue;
        } else {
            out += text.mid(i, 3);
        }
        i += 2;
    }
    return out;
}

// There is at least one paragraph, even for empty contents. A new paragraph does not reset the
// format: height, colour, indents and the rest carry over until a code or the end of a group
// changes them.
std::vector<std::vector<MTextRun>> mtextParagraphs(const QString& contents, double height,
                                                   std::vector<std::size_t>* columnStarts)
{
    std::vector<std::vector<MTextRun>> paragraphs(1);
    MTextRun format;
    format.height = height;
    std::vector<MTextRun> groups;   // the formats of the groups "{" opened
    QString text;
    // Must run before every change of format or paragraph, since the text collected so far belongs
    // to the old one. Empty text makes no run, so codes in a row leave no empty pieces.
    const auto flush = [&] {
        if (text.isEmpty())
            return;
        MTextRun run = format;
        run.text = textWithSpecials(text);
        paragraphs.back().push_back(std::move(run));
        text.clear();
    };
    for (int i = 0; i < contents.size();) {
        const QChar c = contents[i];
        if (c == QLatin1Char('{')) {
            flush();
            // The whole format is saved, indents and alignment included: in "{\H2x;a}b" the "b" is
            // back at the height before the group. A "}" without an open group changes nothing.
            groups.push_back(format);
            ++i;
            continue;
        }
        if (c == QLatin1Char('}')) {
            flush();
            if (!groups.empty()) {
                format = groups.back();
                groups.pop_back();
            }
            ++i;
            continue;
        }
        if (c == QLatin1Char('\n')) {
            flush();
            paragraphs.emplace_back();
            ++i;
            continue;
        }
        if (c == QLatin1Char('^') && i + 1 < contents.size()
            && (contents[i + 1] == QLatin1Char('J') || contents[i + 1] == QLatin1Char('I'))) {
            if (contents[i + 1] == QLatin1Char('J')) {
                flush();
                paragraphs.emplace_back();
            } else {
                text += QLatin1String("    ");
            }
            i += 2;
            continue;
        }
        if (c != QLatin1Char('\\') || i + 1 >= contents.size()) {
            text += c;
            ++i;
            continue;
        }
        const QChar code = contents[i + 1];
        // Stepping past the code here lets argument() start at its value; a case that reads
        // further moves `i` itself.
        i += 2;
        switch (code.unicode()) {
        case '\\': case '{': case '}':
            text += code;
            break;
        case 'P': case 'N': case 'X':
            flush();
            paragraphs.emplace_back();
            // The paragraph just opened is the last one, so "a\Nb" reports place 1.
            if (code == QLatin1Char('N') && columnStarts)
                columnStarts->push_back(paragraphs.size() - 1);
            break;
        case '~':
            // mtextLayout breaks only at the plain blank, so this character holds its neighbours
            // on one line.
            text += QChar(0x00A0);
            break;
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k':
            flush();
            (code.toLower() == QLatin1Char('l') ? format.underline : code.toLower() == QLatin1Char('o') ? format.overline
                                                                                                      : format.strike)
                = code.isUpper();
            break;
        case 'f': case 'F': {
            flush();
            const QStringList parts = argument(contents, i).split(QLatin1Char('|'));
            // Bold and italic start anew with each font: "name|b1|i0" gives bold upright, and a
            // font without these parts is neither. The name itself is not kept.
            format.bold = format.italic = false;
            for (const QString& part : parts.mid(1)) {
                if (part == QLatin1String("b1"))
                    format.bold = true;
                else if (part == QLatin1String("i1"))
                    format.italic = true;
            }
            break;
        }
        case 'C': {
            flush();
            bool ok = false;
            const int index = argument(contents, i).toInt(&ok);
            if (ok && index >= 0 && index <= 256) {
                // An index colour and a true colour replace each other, so that a run never holds
                // both; a value that cannot be read leaves the earlier one.
                format.colorIndex = index;
                format.color = QColor();
            }
            break;
        }
        case 'c': {
            flush();
            bool ok = false;
            const unsigned value = argument(contents, i).toUInt(&ok);
            if (ok) {
                // Red is the low byte: 255 gives pure red, 65280 pure green.
                format.color = QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
                format.colorIndex = -1;
            }
            break;
        }
        case 'H': case 'W': case 'A': case 'T': case 'Q': {
            flush();
            // A number; for height, width and tracking one ending in "x" multiplies the current.
            QString value = argument(contents, i).trimmed();
            const bool relative = value.endsWith(QLatin1Char('x'), Qt::CaseInsensitive);
            if (relative)
                value.chop(1);
            bool ok = false;
            const double v = value.toDouble(&ok);
            if (!ok)
                break;
            if ((code == QLatin1Char('H') || code == QLatin1Char('W') || code == QLatin1Char('T')) && v > 0) {
                double& target = code == QLatin1Char('H') ? format.height : code == QLatin1Char('W') ? format.widthFactor
                                                                                                      : format.tracking;
                // At height 5, "2x" gives 10 and a following "0.5x" gives 5 again, while a plain
                // "2" sets 2. Zero and negative values have been turned away, so none of the three
                // can reach zero by a code.
                target = relative ? target * v : v;
            } else if (code == QLatin1Char('A') && v >= 0 && v <= 2) {
                format.align = int(v);
            } else if (code == QLatin1Char('Q') && std::fabs(v) < 85) {
                format.oblique = v * M_PI / 180;
            }
            break;
        }
        case 'S': {
            flush();
            MTextRun run = format;
            stackedRun(argument(contents, i), run);
            // The specials are replaced after the split, so a "/" written as "%%047" is shown and
            // does not divide.
            run.text = textWithSpecials(run.text);
            run.below = textWithSpecials(run.below);
            paragraphs.back().push_back(std::move(run));
            break;
        }
        case 'p':
            flush();
            // mtextLayout reads the indents and alignment from a paragraph's first run, so a "\p"
            // after that run takes effect from the next paragraph on.
            paragraphIndents(argument(contents, i), format);
            break;
        case 'U':
            // "\U+XXXX": the character of that code.
            if (i < contents.size() && contents[i] == QLatin1Char('+') && i + 5 <= contents.size()) {
                bool ok = false;
                const uint value = contents.mid(i + 1, 4).toUInt(&ok, 16);
                if (ok) {
                    text += QChar(value);
                    i += 5;
                    break;
                }
            }
            text += QLatin1String("\\U");
            break;
        default:
            text += QLatin1Char('\\');
            text += code;
            break;
        }
    }
    // The last text has no code after it to flush it.
    flush();
    return paragraphs;
}

std::vector<MTextLine> mtextLayout(const std::vector<std::vector<MTextRun>>& paragraphs, double width, double height,
                                   const std::function<double(const MTextRun&)>& widthOf)
{
    std::vector<MTextLine> lines;
    for (const std::vector<MTextRun>& paragraph : paragraphs) {
        // The place comes from the element's address, so the loop has to take the paragraphs by
        // reference.
        const std::size_t place = std::size_t(&paragraph - paragraphs.data());
        const MTextRun* first = paragraph.empty() ? nullptr : &paragraph.front();
        const double left = first ? first->leftIndent * height : 0, right = first ? first->rightIndent * height : 0;
        const int align = first ? first->paragraphAlign : -1;
        lines.emplace_back();
        // The first line's indent adds to the left one: left 5 and first -3 at height 2.5 start
        // the first line at 5 and the later ones at 12.5. A negative sum is held at 0.
        lines.back().indent = std::max(0.0, left + (first ? first->firstIndent * height : 0));
        lines.back().align = align;
        lines.back().paragraph = place;
        const auto add = [&](const MTextRun& run, double w) {
            MTextLine& line = lines.back();
            // The same format continues the piece before it.
            if (!line.pieces.empty() && !run.stacked && !line.pieces.back().run.stacked) {
                // Joining leaves the line's height alone, since the piece joined has the same
                // height and was counted already. A format field added to MTextRun needs its
                // comparison here, or runs that differ in it would merge.
                MTextRun& last = line.pieces.back().run;
                if (last.bold == run.bold && last.italic == run.italic && last.underline == run.underline
                    && last.overline == run.overline && last.strike == run.strike && last.color == run.color
                    && last.colorIndex == run.colorIndex && last.height == run.height
                    && last.widthFactor == run.widthFactor && last.tracking == run.tracking
                    && last.oblique == run.oblique && last.align == run.align) {
                    last.text += run.text;
                    line.pieces.back().width += w;
                    line.width += w;
                    return;
                }
            }
            line.pieces.push_back({run, w});
            line.width += w;
            line.height = std::max(line.height, run.height);
        };
        for (const MTextRun& run : paragraph) {
            // Words with the blank before them, so that a line broken before a word loses it.
            QStringList words;
            if (run.stacked) {
                // A stacked run counts as one word that cannot be broken; the empty string only
                // makes the loop below run once.
                words << QString();
            } else {
                // "ab cd" gives "ab" and " cd". Starting at 1 leaves a leading blank with its
                // word, and the end of the text closes the last word.
                int from = 0;
                for (int k = 1; k <= run.text.size(); ++k)
                    if (k == run.text.size() || run.text[k] == QLatin1Char(' ')) {
                        words << run.text.mid(from, k - from);
                        from = k;
                    }
            }
            for (const QString& word : words) {
                MTextRun part = run;
                if (!run.stacked)
                    part.text = word;
                const double w = widthOf(part);
                MTextLine& line = lines.back();
                // At width 100 and indent 10 the room is 90, so a line of 60 breaks before a word
                // of 35. A line without pieces takes a word of any width, so an overlong word gets
                // a line of its own.
                if (width > 0 && !line.pieces.empty() && line.width + w > width - line.indent - right) {
                    // This may move the lines in memory, so `line` must not be used from here on;
                    // add() looks up the last line itself.
                    lines.emplace_back();
                    lines.back().indent = std::max(0.0, left);
                    lines.back().align = align;
                    lines.back().paragraph = place;
                    if (!run.stacked && part.text.startsWith(QLatin1Char(' ')))
                        part.text.remove(0, 1);
                    // Measured again, because `w` may still include the blank just dropped.
                    add(part, widthOf(part));
                } else {
                    add(part, w);
                }
            }
        }
    }
    // Lines without pieces, such as those of empty paragraphs, take the text's own height and so
    // keep their room.
    for (MTextLine& line : lines)
        if (!(line.height > 0))
            line.height = height;
    return lines;
}
