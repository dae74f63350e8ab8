#include "reports/InspectionsExportTemplateClass.h"

#include "core/DecimalValue.h"
#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/StoredPicture.h"
#include "core/Sql.h"
#include "docx/DocxTable.h"
#include "docx/DocxTemplate.h"
#include "docx/DocxXml.h"
#include "kinds/dm/DMInspectionRecord.h"
#include "kinds/rp/RPInspectionRecord.h"
#include "kinds/ts/TSInspectionRecord.h"
#include "reports/ReportDocumentExport.h"
#include "reports/ReportTables.h"

#include <QImage>
#include <QPixmap>

#include <cmath>
#include <functional>
#include <memory>

namespace {

QString flag(int value, const char* unset, const char* set)
{
    return QString::fromUtf8(value == 0 ? unset : set);
}

// A photograph is shown within 150 px square, keeping its shape.
constexpr int kPhotoCell = 150;
// The photograph as the document takes it: decoded at most four times its cell in either
// direction. A camera's picture kept whole weighs about 100 MB until the document is saved, and a
// few dozen of them ran the report out of memory.
constexpr int kPhotoPixels = 4 * kPhotoCell;

// Loads the sheet and gives its cells from column 2 on, with the record for
// its photograph; null when it does not load.
using SheetReader = std::function<std::unique_ptr<InspectionRecord>(int inspectId, QStringList& cells)>;

// Loads the sheet as the kind's record and adds its cells; null when it
// does not load.
template <class Record>
std::unique_ptr<InspectionRecord> readSheet(int inspectId, QStringList& cells, QStringList (*cellsOf)(const Record&))
{
    auto record = std::make_unique<Record>();
    const RowsRead<bool> found = record->read(inspectId);
    if (!found || !*found)
        return nullptr;
    cells << cellsOf(*record);
    return record;
}

std::unique_ptr<InspectionRecord> readRp(int inspectId, QStringList& cells)
{
    return readSheet<RPInspectionRecord>(inspectId, cells, [](const RPInspectionRecord& r) {
        // A finding is "+" or "-" in every table of the report, as the DM
        // and TS tables print it; "удовл." is the result's word alone.
        return QStringList{flag(r.fence, "-", "+"),       flag(r.protectPit, "-", "+"),
                           flag(r.protectPitCover, "-", "+"), flag(r.protectPipe, "-", "+"),
                           flag(r.sealing, "-", "+"),     flag(r.mark, "-", "+"),
                           flag(r.inspectResult, "неудовл.", "удовл."), r.note};
    });
}

std::unique_ptr<InspectionRecord> readTs(int inspectId, QStringList& cells)
{
    return readSheet<TSInspectionRecord>(inspectId, cells, [](const TSInspectionRecord& r) {
        return QStringList{flag(r.namemarked, "-", "+"),  flag(r.protectcase, "-", "+"),
                           flag(r.casecover, "-", "+"),   flag(r.ttcover, "-", "+"),
                           flag(r.insulation, "-", "+"),  flag(r.iceinpipe, "нет", "да"),
                           flag(r.waterinpipe, "нет", "да"), flag(r.inspectresult, "неудовл.", "удовл."),
                           // As measured, with at least two places (a depth of
                           // 9.995 m is no "10.00"); a missing value is an empty cell.
                           std::isfinite(r.h) ? decimal::entered(r.h, 2) : QString(),
                           std::isfinite(r.depth) ? decimal::entered(r.depth, 2) : QString(),
                           r.note};
    });
}

std::unique_ptr<InspectionRecord> readDm(int inspectId, QStringList& cells)
{
    return readSheet<DMInspectionRecord>(inspectId, cells, [](const DMInspectionRecord& r) {
        return QStringList{flag(r.marknumber, "-", "+"), flag(r.markmark, "-", "+"),
                           flag(r.constructintegrity, "-", "+"), flag(r.railset, "-", "+"),
                           flag(r.h_railset, "-", "+"), flag(r.inspectresult, "неудовл.", "удовл."), r.note};
    });
}

QString partQuery(const QString& partTable, const QString& head, const QString& tail)
{
    const QString part = ReportTables::partSelection(partTable, QStringLiteral("%PART"));
    if (part.isEmpty())
        return QString();
    return head + QStringLiteral(" left join positions using (position_id)") + part + tail;
}

} // namespace

struct InspectionsExportTemplateClass::Statement
{
    QString elementTable;
    QString inspectionTable;
    int firstRow;
    int photoColumn;
    SheetReader read;
};

InspectionsExportTemplateClass::InspectionsExportTemplateClass()
{
    describe(QStringLiteral("inspections"), QStringLiteral("Ведомость обследования КВЗ"), 3,
             ConditionDefectsOnly | ConditionSingleCycle | ConditionProjectPart,
             {{m_key_rp_table, QStringLiteral("Ведомость обсл. RP"), TableVariable},
              {m_key_dm_table, QStringLiteral("Ведомость обсл. ДМ"), TableVariable},
              {m_key_ts_table, QStringLiteral("Ведомость обсл. ТС"), TableVariable},
              {m_key_cycle_name, QStringLiteral("Наименование цикла"), TextVariable}});
}

void InspectionsExportTemplateClass::exportTo(const QString& outputPath)
{
    exportTables(
        outputPath,
        [this](DocxTemplate& document) -> QList<ReportDocumentExport::TaggedTableFill> {
            return {{m_key_rp_table, [this, &document](DocxTable& table) { fillRpTable(document, table); }},
                    {m_key_ts_table, [this, &document](DocxTable& table) { fillTsTable(document, table); }},
                    {m_key_dm_table, [this, &document](DocxTable& table) { fillDmTable(document, table); }}};
        },
        {{m_key_cycle_name, cycleCaption(cycleId)}});
}

QString InspectionsExportTemplateClass::elementsQuery(const QString& elementTable) const
{
    const QString text = partQuery(partTable, QStringLiteral("select element_id,element_name, position, state_id from %2"),
                                   QStringLiteral("; "));
    if (text.isEmpty())
        return text;
    return sql::fillPlaceholders(QString(text).replace(QStringLiteral("%PART"), QStringLiteral("%1")),
                                 {QString::number(partId), elementTable});
}

QString InspectionsExportTemplateClass::defectElementsQuery(const QString& elementTable,
                                                            const QString& inspectionTable) const
{
    // The element's sheet of the cycle, the one its row prints (the lowest
    // id), decides; an element without a sheet was not inspected, which is
    // no defect, and is not listed.
    const QString text = partQuery(
        partTable,
        QStringLiteral("select element_id,element_name, position,state_id from( select element_id, element_name, "
                       "position, state_id, coalesce(inspectresult, 0) as ir  from %1 join(select distinct on "
                       "(element_id) element_id, inspectresult from %2 where cycle_id = %3 "
                       "order by element_id, inspect_id) as dinsp  using (element_id)"),
        QStringLiteral(") as all_ell where ir = 0 "));
    if (text.isEmpty())
        return text;
    return sql::fillPlaceholders(QString(text).replace(QStringLiteral("%PART"), QStringLiteral("%4")),
                                 {elementTable, inspectionTable, QString::number(cycleId), QString::number(partId)});
}

bool InspectionsExportTemplateClass::loadElements(QList<InspectedElement>& elements, const QString& statement) const
{
    const sql::Result r = sql::exec(projectContext().connection(), statement);
    if (!r.tuplesOk())
        return false;
    elements.clear();
    for (int i = 0; i < r.rows(); ++i)
        elements << InspectedElement{r.text(i, 0).toInt(), r.text(i, 1), r.text(i, 2), r.text(i, 3)};
    return true;
}

void InspectionsExportTemplateClass::sortRowsByName(QList<InspectedElement>& elements)
{
    ReportTables::sortRunsByName(
        elements, [](const InspectedElement& e) { return e.positionName; },
        [](const InspectedElement& e) { return e.name; });
}

void InspectionsExportTemplateClass::fillRpTable(DocxTemplate& document, DocxTable& table)
{
    fillTable(document, table, {QStringLiteral("rp_elements"), QStringLiteral("rp_inspection"), 2, 10, &readRp},
              rpElements);
}

void InspectionsExportTemplateClass::fillTsTable(DocxTemplate& document, DocxTable& table)
{
    fillTable(document, table, {QStringLiteral("ts_elements"), QStringLiteral("ts_inspection"), 2, 13, &readTs},
              tsElements);
}

void InspectionsExportTemplateClass::fillDmTable(DocxTemplate& document, DocxTable& table)
{
    fillTable(document, table, {QStringLiteral("dm_elements"), QStringLiteral("dm_inspection"), 3, 9, &readDm},
              dmElements);
}

void InspectionsExportTemplateClass::fillTable(DocxTemplate& document, DocxTable& table, const Statement& statement,
                                               QList<InspectedElement>& elements)
{
    const QString query = defectsOnly ? defectElementsQuery(statement.elementTable, statement.inspectionTable)
                                      : elementsQuery(statement.elementTable);
    if (!loadElements(elements, query))
        return;
    sortRowsByName(elements);
    ReportTables::GroupedRows rows(table, statement.firstRow, table.rowCount() - 1);
    for (int k = 0; k < elements.size(); ++k) {
        const InspectedElement& e = elements.at(k);
        const QDomElement dataRow = rows.next(e.positionName);
        table.setRowCellText(dataRow, 0, QString::number(k + 1));
        table.setRowCellText(dataRow, 1, e.name);
        writeSheet(document, table, dataRow, statement, e.elementId, e.name);
    }
}

void InspectionsExportTemplateClass::writeSheet(DocxTemplate& document, DocxTable& table, const QDomElement& row,
                                                const Statement& statement, int elementId,
                                                const QString& elementName)
{
    // The sheet's cells from column 2 on: the first text, then the rest.
    const auto fillCells = [&](const QString& first, const QString& rest) {
        for (int c = 2; c < table.columnCount(); ++c) {
            table.clearRowCell(row, c);
            table.setRowCellText(row, c, c == 2 ? first : rest);
        }
    };
    const auto dashes = [&] { fillCells(QStringLiteral("-"), QStringLiteral("-")); };
    // The lowest sheet id stands for the cycle when a damaged database holds several.
    const sql::Result r = sql::exec(projectContext().connection(),
                                    QStringLiteral("select inspect_id from %1 where element_id = %2 and cycle_id = %3 "
                                                   "order by inspect_id")
                                        .arg(statement.inspectionTable)
                                        .arg(elementId)
                                        .arg(cycleId));
    if (!r.tuplesOk()) {
        dashes();
        return;
    }
    if (r.rows() == 0) {
        // Not inspected: said in words, apart from a failed check's "-".
        fillCells(QStringLiteral("не обследован"), QString());
        return;
    }
    QStringList cells;
    std::unique_ptr<InspectionRecord> record = statement.read(r.text(0, 0).toInt(), cells);
    if (!record) {
        dashes();
        return;
    }
    for (int i = 0; i < cells.size(); ++i)
        table.setRowCellText(row, 2 + i, cells.at(i));
    const QDomElement photoCell = DocxXml::descendants(row, QStringLiteral("w:tc")).value(statement.photoColumn);
    if (record->loadPhoto(statement.inspectionTable, QSize(kPhotoPixels, kPhotoPixels)) && !record->photo.isNull()) {
        const QString id = document.addImage(record->photo.toImage());
        if (!photoCell.isNull())
            DocxTable::setCellImage(photoCell, id,
                                    StoredPicture::fitted(record->photo.size(), QSize(kPhotoCell, kPhotoCell)), false,
                                    0, 0);
    } else if (!photoCell.isNull()) {
        // A stored photograph that cannot be shown is named, not left as an empty cell.
        const QString problem = record->photoProblem.isEmpty()
            ? QString()
            : QStringLiteral("Фото не показано: %1").arg(record->photoProblem);
        if (!problem.isEmpty())
            hostPrint(QStringLiteral("%1, %2: %3\n").arg(elementName, record->cycleCaption(), problem));
        table.clearRowCell(row, statement.photoColumn);
        table.setRowCellText(row, statement.photoColumn, problem);
    }
}
