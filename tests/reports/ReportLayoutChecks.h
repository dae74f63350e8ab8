#pragma once

#include <QString>
#include <QStringList>

// Checks of a written report against the text LibreOffice lays out from it.

// The words of the document's body that hold a digit (numbers, dates, names
// such as "ДМ.10") and are not a whole word of officeText: a column too narrow
// broke them across lines.
QStringList wordsNotWhole(const QString& docx, const QString& officeText);

// The tables of the document's body that do not span the text width, or that
// reach beyond the page's edges (a table wider than the text width is centred
// on the page), each described in a line.
QStringList tableWidthFaults(const QString& docx);
