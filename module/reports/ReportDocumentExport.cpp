#include "reports/ReportDocumentExport.h"

#include "core/HostOutput.h"
#include "core/Sql.h"
#include "core/WholeFile.h"
#include "docx/DocxMerger.h"
#include "docx/DocxTable.h"
#include "docx/DocxTableLayout.h"
#include "docx/DocxTemplate.h"
#include "docx/ExportTemplateClass.h"
#include "reports/ReportBatchFiles.h"
#include "reports/ReportTables.h"

#include <QFileInfo>

#include <memory>

namespace ReportDocumentExport {

void fillTaggedTables(const ExportTemplateClass& kind, DocxTemplate& document, const QList<TaggedTableFill>& fills)
{
    QStringList tags;
    for (const TaggedTableFill& fill : fills)
        tags << kind.tagOfVariable(fill.key);
    for (const QDomElement& element : ReportTables::tablesOf(document)) {
        DocxTable table(element);
        // The table is laid out and saved here: rows its fill is done with
        // may be held as text.
        table.setFreezingFinishedRows(true);
        for (int i = 0; i < fills.size(); ++i) {
            if (tags.at(i).isEmpty() || !table.hasTag(tags.at(i)))
                continue;
            fills.at(i).fill(table);
            DocxTableLayout::spanWidth(element);
            document.setValue(tags.at(i), QString());
            break;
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
    if (!document->open(kind.m_docx_path))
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
