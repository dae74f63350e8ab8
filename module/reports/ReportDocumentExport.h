#pragma once

#include <QList>
#include <QString>

#include <functional>

class DocxTable;
class DocxTemplate;
class ExportTemplateClass;
class ReportBatchFiles;
namespace sql { class FailureWatch; }

// The steps every report kind takes to make its documents: open the current
// template, fill the tables and texts the template binds, fill the common
// variables, save; for a batch, one file per item and the merged file.
namespace ReportDocumentExport {

struct TaggedTableFill
{
    QString key;
    std::function<void(DocxTable&)> fill;
    // The leading columns that name a row: a table split into column groups
    // repeats them in each.
    int keyColumns = 1;
    // Asked before the fill, when set: true leaves the table out of the
    // document, with the heading paragraph kept with it (a report of a project
    // without reference points prints no empty table of them).
    std::function<bool()> nothingToShow = {};
};

// For every table of the document, in order: the first fill whose variable
// the template binds to a tag the table holds fills it, the tag's marker is
// cleared and the table is laid out across the text width
// (DocxTableLayout::spanWidth, in column groups when it needs more than A3).
// A table whose fill has nothing to show is removed instead.
// Tables laid out before another turned their section to A3 take its width.
void fillTaggedTables(const ExportTemplateClass& kind, DocxTemplate& document, const QList<TaggedTableFill>& fills);

// Sets the text variable and writes the text at its tag, when the template
// binds the variable.
void writeBoundText(ExportTemplateClass& kind, DocxTemplate& document, const QString& key, const QString& text);

// Opens the kind's template, lets fillKind fill it, fills the common
// variables and saves to outputPath. True when the document was written; a
// statement that failed meanwhile leaves it unsaved.
bool exportDocument(ExportTemplateClass& kind, const QString& outputPath,
                    const std::function<void(DocxTemplate&)>& fillKind);

// Saves one document of a batch: an existing file is replaced only when
// overwrite is on, otherwise it is kept and reported. A document that could
// not be written, or during whose making a statement failed (`queries`
// watched it), is reported as not made, never as created.
void saveBatchDocument(ExportTemplateClass& kind, DocxTemplate& document, const QString& path, bool overwrite,
                       const sql::FailureWatch& queries);

// Merges the batch's files into mergedPath when asked and there are at least
// two; true when the merged file was made.
bool mergeBatch(const ReportBatchFiles& files, bool merge, const QString& mergedPath, bool overwrite);

} // namespace ReportDocumentExport
