#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// The value encoding of the inspection export: one database value, given by
// its result column's name and its text form, as a JSON value. The column's
// SQL type plays no part:
//   NULL                                  -> null
//   name contains "photo" or "content"    -> base64 of the unescaped bytea text
//   name ends with "_id" or is "id"       -> the text as a string
//   digits, "." and "-" that read         -> a number, where the file then
//                                            holds the same text ("7", "1.5";
//                                            not "007", "1.50", "-0")
//   a column of the boolean type          -> a boolean
//   anything else                         -> the text as a string (a note
//                                            "true" stays the text "true")
// A column of a number type (`numberColumn`, as the result types it) writes
// every finite value as a number, the server's exponent forms too ("1e-06"):
// only a text keeps its exact text.
QJsonValue exportValue(const QString& column, const QByteArray& text, bool isNull, bool numberColumn = false,
                       bool boolColumn = false);

// True for the columns whose values are bytes written as base64: the name
// contains "photo" or "content".
bool isBinaryExportColumn(const QString& column);

// The bytes of a bytea value's text form (the text itself when it is no bytea text).
QByteArray unescapedBytea(const QByteArray& text);

// A number as SQL text that reads back as the same double: whole numbers as
// integers, others in their shortest exact form. Infinite and undefined
// values become the float texts 'Infinity', '-Infinity' and 'NaN'.
QString exactNumberText(double value);
