#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

#include <functional>

// Small DOM helpers shared by the DOCX template, table and merger code. The DOM
// is built without namespace processing, so every name carries its prefix.
namespace DocxXml {

extern const char* const ImageRelationshipType;
extern const char* const WordprocessingDrawingNs;
extern const char* const DrawingMainNs;
extern const char* const DrawingPictureNs;

// The deepest nesting of elements a part or description file may have: far
// above any real document (tables in tables included), far below what
// exhausts the stack of the code that walks a tree.
constexpr int DepthLimit = 1000;

// True when no element of the XML lies deeper than DepthLimit; else false
// with the reason in the user's words. Reads without building a tree.
bool withinDepth(const QByteArray& bytes, QString* error = nullptr);

// Parses a package part. Runs of blanks that are the whole text of a "w:t"
// survive (the Qt DOM drops whitespace-only text otherwise). A part nested
// deeper than DepthLimit is refused unparsed.
bool parse(const QByteArray& bytes, QDomDocument& document, QString* error = nullptr);

// Serialises without indentation, as UTF-8 (a table of thousands of rows is a
// third smaller, and no reader takes blanks between elements for text); rows
// of tables held as text (DocxFrozenRows) are written in their places.
QByteArray serialise(const QDomDocument& document);
// The same bytes handed to write in consecutive pieces.
void serialiseTo(const QDomDocument& document, const std::function<void(const QByteArray&)>& write);

// First descendant element with the name, document order; null when none.
QDomElement firstDescendant(const QDomElement& root, const QString& name);
// All descendant elements with the name, document order.
QList<QDomElement> descendants(const QDomElement& root, const QString& name);
// The node as XML text, the same for the same tree in every run: attributes
// in a fixed order (namespace declarations first, then by name), where Qt's
// own writer takes them in its hash order, which changes from one process to
// the next. No indentation is added.
QString toText(const QDomNode& node);

// Appends the text escaped as toText() writes a text node or, with
// attribute, an attribute's value.
void appendEscaped(QString& out, const QString& text, bool attribute);

// The key a content control ("w:sdt") is found by: its tag, or its title
// when it has none (LibreOffice saves a field's title and drops its tag).
QString controlKey(const QDomElement& sdt);

// First child element (direct) with the name.
QDomElement firstChild(const QDomElement& parent, const QString& name);

// Inserts child into parent where the order list puts it: before the first
// existing child that the list orders after it; at the end otherwise.
void insertOrdered(QDomElement& parent, const QDomElement& child, const QStringList& order);

// The schema order of the children of "w:tcPr" and of "w:pPr".
const QStringList& cellPropertyOrder();
const QStringList& paragraphPropertyOrder();

// Replaces the text of a "w:t"; xml:space="preserve" is set when the text
// starts or ends with a blank so that readers keep those blanks. Characters
// that XML forbids are written as blanks. A minus is the hyphen-minus, as
// typed and searched for; the table layout keeps it with its number.
void setRunText(QDomElement& t, const QString& text);

// Whether setRunText() writes the text as it stands into the one "w:t", the
// element left as it was: no character it changes, no line, no blank at
// either end.
bool writtenAsIs(const QString& text);

// Gives every element whose name ends in ":docPr" an "id" not used by an
// earlier one in document order; returns the number of ids changed.
int makeDrawingIdsUnique(const QDomElement& root);

// Numbers every element whose name ends in ":docPr" 1, 2, ... in document
// order: ids that no longer depend on how many pictures were made before.
void numberDrawingIds(const QDomElement& root);

// A token safe inside a part name and a relationship id: every character
// outside [A-Za-z0-9_-] becomes "_".
QString safeToken(const QString& text);

} // namespace DocxXml
