/*
 * Runs the window where measurements are copied between cycles, deleted, edited and exported to
 * CSV. reloadCycleTable fills m_entries and the table through the base class; copying, deleting
 * and exporting then walk m_entries side by side with the flags of takingEntries and find
 * measurement ids by cycle. A copy that copied something, a successful deletion and an accepted
 * edit reload the table, because the ids held in m_entries no longer match the database. Export
 * changes nothing there and writes its file only after all the chosen measurements were read.
 */
#include "palettes/ElementMeasuresForm.h"

#include "ui_ElementMeasuresForm.h"

#include "core/HostModal.h"
#include "core/ProjectContext.h"
#include "core/SaveFileName.h"
#include "core/WholeFile.h"
#include "core/YesNoForAll.h"
#include "elements/ElementListProxyFilterModel.h"
#include "measures/BaseMeasure.h"
#include "palettes/KindManagers.h"
#include "palettes/MeasurementCsv.h"

#include <QDir>
#include <QStandardItemModel>

ElementMeasuresForm::ElementMeasuresForm(QWidget* parent)
    : ManagerFrameForm(parent), ui(std::make_unique<Ui::ElementMeasuresFormClass>())
{
    // Has to come first: startFrame and the connections below use the widgets it creates.
    ui->setupUi(this);
    startFrame(QStringLiteral("Управление измерениями элементов мониторинга"), frameWidgets(*ui, ui->MeasView),
               [this](const QModelIndex& index) { editMeasurement(index); });
    connect(ui->CopyMeasBTN, &QPushButton::clicked, this, &ElementMeasuresForm::copyMeasurements);
    connect(ui->DeleteMeasBTN, &QPushButton::clicked, this, &ElementMeasuresForm::deleteCycleMeasurements);
    connect(ui->ExportMeasBTN, &QPushButton::clicked, this, &ElementMeasuresForm::exportMeasurements);
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
ElementMeasuresForm::~ElementMeasuresForm() = default;

void ElementMeasuresForm::reloadCycleTable()
{
    // The base gets the reader, the target vector, the one leading column and, for the cycle
    // columns, the map of measurement ids and the date text. An invalid date comes out as empty
    // text.
    reloadEntries(
        &readElementMeasures, QStringLiteral("Элементы и их измерения"), &m_entries, {QStringLiteral("Имя")},
        [this](const ElementCycleMeasures& entry) {
            return QList<QStandardItem*>{makeNameCell(entry.elementName, entry.elementId)};
        },
        &ElementCycleMeasures::measIds,
        [](const ElementCycleMeasures& entry, int cycle) {
            return entry.dates.value(cycle).toString(QStringLiteral("dd.MM.yyyy"));
        });
}

void ElementMeasuresForm::copyMeasurements()
{
    const ManagerKind* kind = managerKind(currentKind());
    const kindmanagers::KindManager* manager = kindmanagers::findKind(currentKind());
    // Both are pointers that may be null; testing them here lets the rest of the method
    // dereference them.
    if (!kind || !manager)
        return;
    int source = -1, destination = -1;
    if (!chosenCycle(ui->BaseCyclesCombo, &source) || !chosenCycle(ui->CurrentCyclesCombo, &destination))
        return;
    QMessageBox question(QMessageBox::Question, QStringLiteral("Внимание"),
                         QStringLiteral("Для выделенных элементов будут скопированы измерения \n из цикла %1 в цикл %2")
                             .arg(cycleNumber(source), cycleNumber(destination)),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setDefaultButton(QMessageBox::NoButton);
    if (question.exec() != QMessageBox::Yes)
        return;

    // Lives outside the loop so that one answer can serve the elements that follow instead of the
    // question coming up for each.
    ForAllAnswer replaceAll = ForAllAnswer::Ask;
    QVector<MeasureCopyRequest> requests;
    const QVector<bool> taking = takingEntries(m_entries);
    for (int i = 0; i < m_entries.size(); ++i) {
        const ElementCycleMeasures& entry = m_entries.at(i);
        // taking is indexed like m_entries, so neither may change between the two. An element
        // without a measurement in the source cycle is passed over silently.
        if (!taking.at(i) || !entry.measIds.contains(source))
            continue;
        // The last field is the measurement to replace, -1 for none. With id 40 in the source
        // cycle and 52 in the destination, the request becomes {name, 40, 52} once the replacement
        // is agreed; with nothing in the destination it stays {name, 40, -1}.
        MeasureCopyRequest request{entry.elementName, entry.measIds.value(source), -1};
        if (entry.measIds.contains(destination)) {
            // A refusal skips this element only; the loop goes on with the others.
            if (!askYesNoForAll(this, QStringLiteral("Внимание!"),
                                QStringLiteral("Элемент уже содержит измерения, заменить их ? "), replaceAll))
                continue;
            request.replacedMeasId = entry.measIds.value(destination);
        }
        requests << request;
    }
    if (requests.isEmpty())
        return;

    PGconn* conn = projectContext().connection();
    MeasureLookupSet lookups;
    // Read only once there is something to copy, and before the copy, which takes the filled
    // lookups. A refused read stops here with nothing copied.
    if (const RowsRead<ReadDone> read = lookups.load(kind->elementTable, projectContext().currentPositionId()); !read) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Измерения не перенесены: %1").arg(listsUnreadText(read.why())));
        return;
    }
    // The leading :: is needed: inside the class the plain name finds the member with no
    // parameters, which hides the free function.
    const MeasureCopyOutcome outcome = ::copyMeasurements(conn, *kind, *manager, lookups, requests, destination);
    if (!outcome.ok) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Не удалось перенести измерения:\n%1").arg(outcome.error));
        return;
    }
    // A successful outcome may still list elements that were not copied, so the reload and the
    // warning are decided separately. With 3 copied and 1 left out, both happen.
    if (outcome.copied > 0)
        reloadCycleTable();
    if (!outcome.notCopied.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Не удалось перенести измерения элементов:\n%1")
                                 .arg(outcome.notCopied.join(QStringLiteral(", "))));
}

void ElementMeasuresForm::deleteCycleMeasurements()
{
    const ManagerKind* kind = managerKind(currentKind());
    if (!kind)
        return;
    int cycle = -1;
    if (!askCycle(QStringLiteral("Укажите цикл измерений"), &cycle))
        return;
    // Anything but Yes, closing the box included, leaves the measurements alone.
    if (QMessageBox::question(this, QStringLiteral("Внимание"),
                              QStringLiteral("Для выделенных элементов будут удалены измерения\n для цикла %1 ")
                                  .arg(cycleNumber(cycle)),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Only ids of chosen elements that have a measurement in this cycle are gathered, and they go
    // to deleteMeasurements in one call. If none has one, the method ends without a message.
    QVector<int> ids;
    const QVector<bool> taking = takingEntries(m_entries);
    for (int i = 0; i < m_entries.size(); ++i)
        if (taking.at(i) && m_entries.at(i).measIds.contains(cycle))
            ids << m_entries.at(i).measIds.value(cycle);
    if (ids.isEmpty())
        return;
    QString error;
    if (!deleteMeasurements(projectContext().connection(), *kind, ids, &error)) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Не удалось удалить измерения:\n%1").arg(error));
        return;
    }
    reloadCycleTable();
}

void ElementMeasuresForm::editMeasurement(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The index belongs to the proxy, whose rows can be sorted or filtered; the source index is
    // the one whose column is tested below.
    const QModelIndex source = m_proxy->mapToSource(index);
    const int measId = source.data(Qt::UserRole).toInt();
    const kindmanagers::KindManager* manager = kindmanagers::findKind(currentKind());
    // Column 0 holds the element's name and no measurement, and -1 marks a cell without one;
    // neither opens an editor.
    if (source.column() == 0 || measId == -1 || !manager)
        return;
    if (manager->editMeasure(this, measId))
        reloadCycleTable();
}

void ElementMeasuresForm::exportMeasurements()
{
    const kindmanagers::KindManager* manager = kindmanagers::findKind(currentKind());
    const ManagerKind* kind = managerKind(currentKind());
    if (!isExportableMeasureKind(currentKind()) || !manager || !kind) {
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Экспорт в данный момент поддерживается только для термометрии (ts), "
                                            "деформаций (dm), реперов (rp) и гидрогеологии (ggs)."));
        return;
    }
    // Loaded once and shared by all the records made in the loop, so it has to outlive them.
    MeasureLookupSet lookups;
    if (const RowsRead<ReadDone> read = lookups.load(kind->elementTable, projectContext().currentPositionId()); !read) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Измерения не экспортированы: %1").arg(listsUnreadText(read.why())));
        return;
    }
    QVector<MeasureExportRow> rows;
    const QVector<bool> taking = takingEntries(m_entries);
    int unread = 0;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (!taking.at(i))
            continue;
        const ElementCycleMeasures& entry = m_entries.at(i);
        // Rows come out element by element and, within an element, in the order of shownCycles;
        // cycles that are not shown are not exported.
        for (int cycle : shownCycles()) {
            if (!entry.measIds.contains(cycle))
                continue;
            std::unique_ptr<BaseMeasure> record = manager->newMeasure(lookups);
            // Two outcomes are kept apart: found itself is false when the read was refused, with
            // the reason in why(), while *found is false when the read ran but gave no
            // measurement.
            const RowsRead<bool> found = record->read(entry.measIds.value(cycle));
            // Refused, nothing is written: a file short of the held measurements would pass for the whole export.
            if (!found) {
                QMessageBox::warning(this, QStringLiteral("Внимание"),
                                     QStringLiteral("Измерения не экспортированы: измерение не прочитано из базы "
                                                    "данных: %1. Файл не записан.")
                                         .arg(found.why()));
                return;
            }
            if (!*found) {
                // The loop goes on so that the message can give the full number: with 10 chosen
                // and 3 gone it says 3, and nothing is written.
                ++unread;
                continue;
            }
            rows << MeasureExportRow{entry.elementName, entry.dates.value(cycle), manager->measureValues(*record)};
        }
    }
    // A file without some of the chosen measurements would pass for the whole export.
    if (unread > 0) {
        QMessageBox::warning(this, QStringLiteral("Внимание"),
                             QStringLiteral("Не прочитаны из базы данных выбранные измерения (%1): их уже нет в базе "
                                            "данных или соединение потеряно. Файл не записан.\nОбновите список и "
                                            "повторите экспорт.")
                                 .arg(unread));
        return;
    }
    // Reached when no element is chosen or the chosen ones have no measurement in the shown
    // cycles.
    if (rows.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("Информация"), QStringLiteral("Нет данных для экспорта."));
        return;
    }
    const QString path = askSaveFileName(this, QStringLiteral("Сохранить измерения"), QString(),
                                             QStringLiteral("CSV files (*.csv)"));
    // Without a path the export ends quietly, before any file is opened.
    if (path.isEmpty())
        return;
    QString reason;
    switch (writeCsvFile(path, measurementCsv(currentKind(), rows), &reason)) {
    case CsvWriteStatus::CannotOpen:
        QMessageBox::warning(this, QStringLiteral("Ошибка"),
                             wholefile::withReason(QStringLiteral("Не удалось открыть файл для записи."), reason));
        return;
    case CsvWriteStatus::WriteFailed:
        QMessageBox::warning(this, QStringLiteral("Ошибка"),
                             wholefile::withReason(QStringLiteral("Не удалось записать файл."), reason));
        return;
    case CsvWriteStatus::Written:
        QMessageBox::information(this, QStringLiteral("Успех"),
                                 QStringLiteral("Экспорт успешно завершен: измерений %1 записано в файл %2")
                                     .arg(rows.size())
                                     .arg(QDir::toNativeSeparators(path)));
        return;
    }
}

void showElementMeasuresForm()
{
    execOverHost<ElementMeasuresForm>();
}
