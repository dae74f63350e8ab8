#pragma once

#include <QDomDocument>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class QuaZip;

// Merges DOCX documents into one by copying the bodies of the further
// documents into the first, with their pictures, headers, footers, drawings
// and hyperlinks. The result is written whole (core/WholeFile.h), so a failure
// never destroys an earlier file or the first input; `reason` gets the
// system's reason when the file cannot be written.
class DocxMerger
{
public:
    static bool merge(const QStringList& inputs, const QString& outputPath, bool overwrite, QString* reason = nullptr);

    // What one merge carries from part to part.
    struct State
    {
        QDomDocument contentTypes;
        int nameCounter = 1000;
        int drawingIdCounter = 10000;
        // Every entry name written or reserved in the output.
        QSet<QString> names;
    };

    static void copyPart(QuaZip& source, QuaZip& output, const QString& sourcePath, const QString& newPath,
                         State& state, const QString& relationshipType, QMap<QString, QString>& copiedParts);
    static void renumberDrawingIds(const QDomElement& element, int& drawingIdCounter);
    static QString contentTypeForPart(const QString& relationshipType, const QString& partPath);
    // folder + prefix + the name counter + "." + suffix, skipping names in use.
    static QString newPartName(State& state, const QString& folder, const QString& prefix, const QString& suffix);
};
