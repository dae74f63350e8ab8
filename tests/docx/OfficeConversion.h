#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// What LibreOffice makes of a document: it converts it to PDF and pdftotext
// reads the text back.

// The LibreOffice program, empty when it or pdftotext is not installed.
QString officeProgram();

// The text of the document as LibreOffice lays it out; the PDF goes into
// workFolder. Empty when the conversion fails.
QString officeText(const QString& document, const QString& workFolder);

// The texts of several documents, all converted in one headless run into
// workFolder/pdf (their base names must differ); a document that does not
// convert has no entry.
QMap<QString, QString> officeTexts(const QStringList& documents, const QString& workFolder);

// The document as LibreOffice saves it in another format ("docx", "odt"),
// written into workFolder/converted; empty when the conversion fails.
QString officeConverted(const QString& document, const QString& format, const QString& workFolder);
// The same for several documents in one headless run (their base names must
// differ); a document that does not convert has no entry.
QMap<QString, QString> officeConvertedAll(const QStringList& documents, const QString& format, const QString& workFolder);
