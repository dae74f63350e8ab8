#include "reports/ReportDocumentExport.h"

#include "core/HostOutput.h"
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
    auto document = std::make_unique<DocxTemplate>();
    if (!document->open(kind.m_docx_path))
        return false;
    fillKind(*document);
    kind.fill(document.get());
    const bool written = document->save(outputPath);
    document->close();
    return written;
}

void saveBatchDocument(ExportTemplateClass& kind, DocxTemplate& document, const QString& path, bool overwrite)
{
    if (!overwrite && QFileInfo::exists(path)) {
        hostPrint(QStringLiteral("Файл '%1' уже существует").arg(path));
        return;
    }
    kind.fill(&document);
    // A folder that cannot be written (or a locked document) must not read
    // as a created file.
    if (!document.save(path))
        hostPrint(QStringLiteral("Документ '%1' не создан").arg(path));
    else if (overwrite)
        hostPrint(QStringLiteral("Создан файл '%1'").arg(path));
}

bool mergeBatch(const ReportBatchFiles& files, bool merge, const QString& mergedPath, bool overwrite)
{
    if (!merge || files.paths().size() < 2)
        return false;
    if (!DocxMerger::merge(files.paths(), mergedPath, overwrite)) {
        hostPrint(QStringLiteral("\nОшибка при создании объединенного файла"));
        return false;
    }
    hostPrint(QStringLiteral("\nСоздан объединенный файл: '%1'").arg(mergedPath));
    return true;
}

} // namespace ReportDocumentExport
