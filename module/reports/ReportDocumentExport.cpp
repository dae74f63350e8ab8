#include "reports/ReportDocumentExport.h"

#include "core/HostOutput.h"
#include "core/Sql.h"
#include "core/WholeFile.h"
#include "docx/DocxMerger.h"
#include "docx/DocxTable.h"
#include "docx/DocxTableLayout.h"
#include "docx/DocxTemplate.h"
#include "docx/DocxXml.h"
#include "docx/ExportTemplateClass.h"
#include "reports/ReportBatchFiles.h"
#include "reports/ReportTables.h"

#include <QFileInfo>

#include <memory>

namespace ReportDocumentExport {

namespace {

// Empties the text of the table's content controls of the tag: the marker of
// a table variable, cleared before the layout so that column groups made of
// the table do not repeat it.
void clearMarker(const QDomElement& table, const QString& tag)
{
    for (const QDomElement& sdt : DocxXml::descendants(table, QStringLiteral("w:sdt"))) {
        if (DocxXml::controlKey(sdt) != tag)
            continue;
        for (QDomElement t : DocxXml::descendants(sdt.firstChildElement(QStringLiteral("w:sdtContent")), QStringLiteral("w:t")))
            DocxXml::setRunText(t, QString());
    }
}

// Removes the table and the paragraph before it when that is its heading
// (kept with the next: "Реперы" above the table of reference points), so that
// no heading is left over nothing; the empty paragraph after the table goes
// too when a paragraph stays before it (no table is left last in the body).
void removeTable(QDomElement table)
{
    QDomNode parent = table.parentNode();
    QDomElement before = table.previousSiblingElement();
    if (before.tagName() == QLatin1String("w:p")
        && !before.firstChildElement(QStringLiteral("w:pPr")).firstChildElement(QStringLiteral("w:keepNext")).isNull()) {
        const QDomElement heading = before;
        before = heading.previousSiblingElement();
        parent.removeChild(heading);
    }
    const QDomElement after = table.nextSiblingElement();
    parent.removeChild(table);
    if (before.tagName() == QLatin1String("w:p") && after.tagName() == QLatin1String("w:p")
        && DocxXml::descendants(after, QStringLiteral("w:t")).isEmpty())
        parent.removeChild(after);
}

} // namespace

void fillTaggedTables(const ExportTemplateClass& kind, DocxTemplate& document, const QList<TaggedTableFill>& fills)
{
    QStringList tags;
    for (const TaggedTableFill& fill : fills)
        tags << kind.tagOfVariable(fill.key);
    // The tables laid out so far, with the key columns and the text width they were laid out for.
    struct Laid
    {
        QDomElement table;
        int keyColumns;
        int textWidth;
    };
    QList<Laid> laid;
    for (const QDomElement& element : ReportTables::tablesOf(document)) {
        DocxTable table(element);
        // The table is laid out and saved here: rows its fill is done with
        // may be held as text.
        table.setFreezingFinishedRows(true);
        for (int i = 0; i < fills.size(); ++i) {
            if (tags.at(i).isEmpty() || !table.hasTag(tags.at(i)))
                continue;
            if (fills.at(i).nothingToShow && fills.at(i).nothingToShow()) {
                document.setValue(tags.at(i), QString());
                removeTable(element);
                break;
            }
            fills.at(i).fill(table);
            table.finishFrozenRows();
            clearMarker(element, tags.at(i));
            DocxTableLayout::spanWidth(element, fills.at(i).keyColumns);
            document.setValue(tags.at(i), QString());
            laid << Laid{element, fills.at(i).keyColumns, DocxTableLayout::sectionTextWidth(element)};
            break;
        }
        // A table too wide turns its section to A3: the tables laid out on
        // the smaller page before it take the new width.
        for (Laid& before : laid) {
            const int width = DocxTableLayout::sectionTextWidth(before.table);
            if (width != before.textWidth) {
                DocxTableLayout::spanWidth(before.table, before.keyColumns);
                before.textWidth = width;
            }
        }
    }
}

void writeBoundText(ExportTemplateClass& kind, DocxTemplate& document, const QString& key, const QString& text)
{
    const QString tag = kind.tagOfVariable(key);
    if (tag.isEmpty())
        return;
    kind.setText(key, text);
    document.setValue(tag, text);
}

bool exportDocument(ExportTemplateClass& kind, const QString& outputPath,
                    const std::function<void(DocxTemplate&)>& fillKind)
{
    kind.setLastExportError(QString());
    auto document = std::make_unique<DocxTemplate>();
    if (!kind.openTemplate(*document))
        return false;
    // A read that failed would leave its tables empty: such a document is
    // not saved, and the server's message says why.
    const sql::FailureWatch queries;
    fillKind(*document);
    kind.fill(document.get());
    if (queries.failed()) {
        kind.setLastExportError(queries.message(), true);
        document->close();
        return false;
    }
    QString reason;
    const bool written = document->save(outputPath, &reason);
    kind.setLastExportError(reason);
    document->close();
    return written;
}

void saveBatchDocument(ExportTemplateClass& kind, DocxTemplate& document, const QString& path, bool overwrite,
                       const sql::FailureWatch& queries)
{
    if (!overwrite && QFileInfo::exists(path)) {
        hostPrint(QStringLiteral("Файл '%1' уже существует").arg(path));
        return;
    }
    kind.fill(&document);
    if (queries.failed()) {
        hostPrint(QStringLiteral("Документ '%1' не создан: %2").arg(path, queries.message()));
        return;
    }
    // A folder that cannot be written (or a locked document) must not read
    // as a created file.
    QString reason;
    if (!document.save(path, &reason))
        hostPrint(wholefile::withReason(QStringLiteral("Документ '%1' не создан").arg(path), reason));
    else if (overwrite)
        hostPrint(QStringLiteral("Создан файл '%1'").arg(path));
}

bool mergeBatch(const ReportBatchFiles& files, bool merge, const QString& mergedPath, bool overwrite)
{
    if (!merge || files.paths().size() < 2)
        return false;
    QString reason;
    if (!DocxMerger::merge(files.paths(), mergedPath, overwrite, &reason)) {
        hostPrint(wholefile::withReason(QStringLiteral("\nОшибка при создании объединенного файла"), reason));
        return false;
    }
    hostPrint(QStringLiteral("\nСоздан объединенный файл: '%1'").arg(mergedPath));
    return true;
}

} // namespace ReportDocumentExport
