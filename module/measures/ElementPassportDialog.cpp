/*
 * Drives the passport dialog of one survey element: its stored row, its measurements with a chart,
 * its inspection sheets and its three pictures. A kind description supplies table names, SQL
 * templates and texts, and hook methods supply the kind's own records and dialogs. The widgets are
 * wired first, then loading the row sets the element id that the lists and pictures are queried
 * by. A refused read is reported and kept apart from an empty result. The stored copy of the row,
 * with its version, is shared by loading, applying and the state recomputation that follows sheet
 * changes, and inspector pages showing the same element are reloaded after a write.
 */
#include "measures/ElementPassportDialog.h"

#include "core/FormReadRefusal.h"
#include "core/HostOutput.h"
#include "core/ProjectContext.h"
#include "core/ReadingOrder.h"
#include "core/RefusedRead.h"
#include "core/Sql.h"
#include "measures/ElementInspectorPage.h"
#include "elements/ElementFieldsWrite.h"
#include "measures/ElementViewHelpers.h"
#include "measures/MeasureListActions.h"
#include "measures/InspectionSheetForm.h"
#include "measures/KindInspectionRecord.h"
#include "measures/KindMeasure.h"
#include "measures/MeasureEditDialog.h"
#include "measures/FieldNumber.h"
#include "measures/ImageUploader.h"
#include "measures/PassportPieces.h"
#include "core/QLabelClickable.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <cmath>
#include <memory>

namespace {

void warn(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, QStringLiteral("Внимание"), text, QMessageBox::Ok);
}

// Selects the item of that data; with none, the combo is left without a current item.
void selectData(QComboBox* combo, const QVariant& data)
{
    // findData gives -1 for absent data, and index -1 is what clears the combo. applyChanges
    // relies on that: an index below 0 makes it take the loaded value, so a type or state missing
    // from the list is not replaced by the first item.
    combo->setCurrentIndex(combo->findData(data));
}

} // namespace

// Builds names and statements from the code: "ggs" gives ggs_elements, ggs_types, ggs_files,
// ggs_meas and ggs_inspection. Both arguments are joined into the SQL text as they are, so they
// must be valid identifiers and a valid column list. The %1 and %2 left in the statements are
// filled when each one is run.
PassportKind passportTablesOf(const QString& code, const QString& valueColumns)
{
    PassportKind kind;
    const QString elements = code + QStringLiteral("_elements");
    kind.elementTable = elements;
    kind.typesTable = code + QStringLiteral("_types");
    kind.filesTable = code + QStringLiteral("_files");
    kind.measTable = code + QStringLiteral("_meas");
    kind.inspectionTable = code + QStringLiteral("_inspection");
    // loadElement reads by position: the id at 0, the stored fields from 1 to 8, and the version
    // from the last column. A kind with columns of its own has to put them between h and
    // row_version.
    kind.loadQuery =
        QStringLiteral("select element_id, type_id, element_name, state_id, position_id, x,y,z,h, row_version from ") +
        elements + QStringLiteral(" where element_id=%1");
    // loadMeasures takes just column 0 from this result and reads each measurement by that id, so
    // meas_id has to stay first.
    kind.measuresQuery = QStringLiteral("select meas_id, cycle_id, device_id, date,  ") + valueColumns +
                         QStringLiteral(" from ") + kind.measTable + QStringLiteral(" where element_id=%1 order by ")
                         + readingOrder(QStringLiteral("meas_id"));
    kind.inspectionsQuery = QStringLiteral("select inspect_id, cycle_id from ") + kind.inspectionTable +
                            QStringLiteral(" where element_id = %1");
    // Takes the state of the sheet whose cycle started last; when the element has no sheet, or
    // that state is NULL, coalesce falls back to %2. The returning clause hands back the row's
    // version after this update, which recomputeState needs for the next Apply.
    kind.recomputeTemplate = QStringLiteral("update ") + elements +
                             QStringLiteral(" set state_id = coalesce((select state_id from(select state_id, cycle_id from ") +
                             kind.inspectionTable +
                             QStringLiteral(" where element_id = %1) as elleft join cycles using (cycle_id)order by"
                                            " date_start DESC limit 1), %2)where element_id = %1 returning state_id, row_version;");
    return kind;
}

// Only copies the kind; the widgets, models and menus are set up by setupPassport, which must run
// before an element is loaded.
ElementPassportDialog::ElementPassportDialog(const PassportKind& kind, QWidget* parent)
    : QDialog(parent), m_kind(kind)
{
}

// The measurement records are plain pointers owned by this dialog, unlike the models, which have
// it as their Qt parent.
ElementPassportDialog::~ElementPassportDialog()
{
    qDeleteAll(m_records);
}

// To be called once, after the form's widgets exist and before loadElement, which uses the widgets
// and models set here. A second call would connect the signals again, so one click on Apply would
// run applyChanges twice.
void ElementPassportDialog::setupPassport(const PassportWidgets& widgets)
{
    w = widgets;
    if (!m_kind.titleEmpty.isEmpty())
        setWindowTitle(m_kind.titleEmpty);
    // Each validator has its field as parent and is deleted with it.
    for (QLineEdit* field : {w.XText, w.YText, w.ZText, w.HeightText})
        field->setValidator(new QRegularExpressionValidator(projectContext().numberPattern(), field));
    // The cycle, device and performer maps are handed over here to be filled; loadMeasures later
    // turns the ids of the measurements into cell texts through them.
    preparePassportFields(this, w, m_kind.typesTable, &m_cycles, &m_devices, &m_performers);
    w.tabWidget->setCurrentIndex(0);
    // Nothing can be written before an element is loaded.
    w.ApplyBtn->setEnabled(false);

    m_measureMenu = makeMeasureListMenu(this, [this] { editMeasure(); }, [this] { deleteMeasure(); });
    m_measures = new QStandardItemModel(this);
    w.MeasuresView->setModel(m_measures);
    w.MeasuresView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal is emitted only under the custom menu policy set above. For a scroll area its
    // position is in viewport coordinates, so it is mapped through the viewport; mapping through
    // the view would shift the menu by the header's size.
    connect(w.MeasuresView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_measureMenu->popup(w.MeasuresView->viewport()->mapToGlobal(pos)); });

    m_sheetMenu = makeSheetListMenu(this, [this] { createSheet(); }, [this] { editSheet(); }, [this] { copySheet(); },
                                    [this] { deleteSheet(); });
    m_inspections = new QStandardItemModel(this);
    w.InspectionView->setModel(m_inspections);
    w.InspectionView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w.InspectionView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_sheetMenu->popup(w.InspectionView->viewport()->mapToGlobal(pos)); });

    connect(w.CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The type string is the key the picture is stored under. It must be the one loadFiles pairs
    // with the same label, or an uploaded picture would come back in another place.
    connect(w.AbrisLabel, &QLabelClickable::doubleClicked, this, [this] { uploadFile(w.AbrisLabel, QStringLiteral("abris")); });
    connect(w.PhotoLabel, &QLabelClickable::doubleClicked, this, [this] { uploadFile(w.PhotoLabel, QStringLiteral("photo")); });
    connect(w.ColumnLabel, &QLabelClickable::doubleClicked, this, [this] { uploadFile(w.ColumnLabel, QStringLiteral("geocol")); });
    connect(w.ApplyBtn, &QPushButton::clicked, this, &ElementPassportDialog::applyChanges);
}

// Changes the combo and the stored copy together, so a state already written to the database does
// not look like a user's edit at the next Apply. A state the combo does not list changes neither
// and gives false.
bool ElementPassportDialog::setStateId(const QString& stateId)
{
    const int index = w.StateCombo->findData(stateId);
    if (index < 0)
        return false;
    w.StateCombo->setCurrentIndex(index);
    m_stored.stateId = stateId;
    return true;
}

// Also serves as the reload after a write conflict, replacing whatever the user had typed. An id
// without a row gives false before any field is touched.
bool ElementPassportDialog::loadElement(int elementId)
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::exec(conn, m_kind.loadQuery.arg(elementId));
    // A row not read is no missing element: the passport closes naming who
    // holds the table, and nothing of it can be applied meanwhile.
    if (const RowsRead<ReadDone> read = rowsReadOf(conn, r); !read) {
        w.ApplyBtn->setEnabled(false);
        return closeUnreadPassport(this, read.why());
    }
    if (r.rows() < 1)
        return false;
    // Set before the lists are loaded, because the measurement, sheet and picture queries all use
    // this member. While it is -1, uploadFile and applyChanges do nothing.
    m_elementId = r.toInt(0, 0);
    w.ID_Label->setText(QString::number(m_elementId));
    // A coordinate not stored (NULL) shows empty and, left so, stays unstored.
    m_stored.read(r, 1);
    selectData(w.TypeCombo, m_stored.typeId);
    w.ElementName->setText(m_stored.name);
    selectData(w.StateCombo, m_stored.stateId);
    selectData(w.PositionCombo, m_stored.positionId);
    // The shown texts are kept beside the stored numbers because the display is rounded: 12.34567
    // appears as 12.346 in x. readNumber gets both, so a field left alone can be told from an
    // edited one and need not lose its further decimals.
    m_shownX = fieldNumberText(m_stored.x, 3);
    m_shownY = fieldNumberText(m_stored.y, 3);
    m_shownZ = fieldNumberText(m_stored.z, 4);
    m_shownH = fieldNumberText(m_stored.h, 4);
    w.XText->setText(m_shownX);
    w.YText->setText(m_shownY);
    w.ZText->setText(m_shownZ);
    w.HeightText->setText(m_shownH);
    // Counted from the end because a kind may add columns: with the ten columns of
    // passportTablesOf this is index 9, with two more it is 11.
    m_stored.version = r.text(0, r.columns() - 1).toLongLong();
    // Nine is the first index after h. For a kind without columns of its own that index already
    // holds row_version, so an override should read only as many columns as its query adds.
    showExtraColumns(r, 9);
    setWindowTitle(m_kind.titleLoaded.arg(m_stored.name));
    w.ApplyBtn->setEnabled(true);
    // The results of the lists are not checked: the row itself is loaded and can be edited even if
    // a list was refused, which the list's own method has reported.
    loadMeasures();
    loadInspections();
    loadFiles();
    return true;
}

// Deletes the records and empties the table together, so no row is left for a deleted record.
// loadMeasures calls it only after the whole new set has been read.
void ElementPassportDialog::clearMeasures()
{
    qDeleteAll(m_records);
    m_records.clear();
    m_measures->clear();
    m_measures->setRowCount(0);
}

// loadMeasures passes finite values only; a missing value becomes an empty cell there and never
// gets here.
QString ElementPassportDialog::valueText(int index, double value) const
{
    Q_UNUSED(index)
    return measureValueText(value);
}

// Collects everything into a local list first and swaps it in at the end, so a refusal halfway
// leaves the old rows, records and chart in place. True with an empty table means the element has
// no measurements; false means they could not be read.
bool ElementPassportDialog::loadMeasures()
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::exec(conn, m_kind.measuresQuery.arg(m_elementId));
    // Ids, lists or a measurement refused leave the table as it was, and the passport says why.
    const QString what = QStringLiteral("Замеры элемента");
    if (const RowsRead<ReadDone> listed = rowsReadOf(conn, r); !listed) {
        sayFormReadRefused(this, what, listed.why());
        return false;
    }
    // One read of the lookup lists for all rows instead of one per measurement.
    MeasureLookupSet lookups;
    if (const RowsRead<ReadDone> listed =
            lookups.load(m_kind.elementTable, projectContext().currentPositionId(), m_kind.lookupsWholeTable);
        !listed) {
        sayFormReadRefused(this, what, listed.why());
        return false;
    }
    QList<KindMeasure*> records;
    for (int row = 0; row < r.rows(); ++row) {
        // The pointer owns the record until it joins the list, so a record that is refused or not
        // found is freed on leaving the loop body.
        std::unique_ptr<KindMeasure> record(makeMeasure(lookups));
        const RowsRead<bool> found = record->read(r.toInt(row, 0));
        if (!found) {
            // Records already released into the local list have no other owner at this point.
            qDeleteAll(records);
            sayFormReadRefused(this, what, found.why());
            return false;
        }
        // A measurement may be deleted between the id query and this read; it is then skipped and
        // not treated as an error.
        if (*found)
            records.append(record.release());
    }
    clearMeasures();
    m_records = records;
    if (m_records.isEmpty()) {
        showNoChart();
        return true;
    }
    // The captions must follow the order in which the cells are added below: cycle, values, date,
    // device, performer. With two value captions there are six columns, the values in 1 and 2, so
    // valueCaptions has to match the records' valueCount.
    QStringList headers{QStringLiteral("Цикл")};
    headers += m_kind.valueCaptions;
    headers << QStringLiteral("Дата") << QStringLiteral("Прибор") << QStringLiteral("Исполнитель");
    m_measures->setHorizontalHeaderLabels(headers);
    for (KindMeasure* record : m_records) {
        QList<QStandardItem*> items;
        // A cycle, device or performer missing from the maps shows an empty cell.
        const QStringList cycle = m_cycles.value(record->cycleId);
        // The cycle cell alone carries the measurement id; the other cells get an empty QVariant.
        items << makeReadOnlyItem(cycle.isEmpty() ? m_kind.missingCell : QStringLiteral("Цикл %1").arg(cycle.value(0)),
                                  record->measId);
        // A value the row has not got (NULL) shows empty, never 0.
        for (int v = 0; v < record->valueCount(); ++v)
            items << makeReadOnlyItem(std::isfinite(record->value(v)) ? valueText(v, record->value(v)) : QString(),
                                      QVariant());
        items << makeReadOnlyItem(record->date.toString(QStringLiteral("dd.MM.yyyy")), QVariant());
        const QStringList device = m_devices.value(record->deviceId);
        items << makeReadOnlyItem(device.isEmpty() ? m_kind.missingCell
                                                   : QStringLiteral("%1 (%2)").arg(device.value(0), device.value(1)),
                                  QVariant());
        // Looked up by iterator so that a performer who is listed with an empty name shows that
        // name, while one not in the map gets the missing-cell text.
        const auto performer = m_performers.constFind(record->performerId);
        items << makeReadOnlyItem(performer == m_performers.constEnd() ? m_kind.missingCell : performer->value(0), QVariant());
        m_measures->appendRow(items);
    }
    const QPixmap image = chartImage(m_records, w.ChartLabel->size());
    if (!image.isNull())
        w.ChartLabel->setPixmap(image);
    return true;
}

// Shows one column per sheet, in the project's cycle order and not in the order the query
// returned. With rows (sheet 11, cycle 3) and (sheet 12, cycle 1) and the order 1, 2, 3, sheet 12
// comes first, then 11; cycle 2 adds no column.
void ElementPassportDialog::loadInspections()
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::exec(conn, m_kind.inspectionsQuery.arg(m_elementId));
    // Refused, the sheets are not listed anew, and the passport says why.
    if (const RowsRead<ReadDone> listed = rowsReadOf(conn, r); !listed) {
        sayFormReadRefused(this, QStringLiteral("Ведомости обследования элемента"), listed.why());
        return;
    }
    m_inspections->clear();
    m_inspections->setColumnCount(0);
    // The row labels are set only when there are sheets, so an element without any shows an empty
    // table and not a column of captions.
    if (r.rows() > 0) {
        m_inspections->setRowCount(m_kind.inspectionRowLabels.size());
        m_inspections->setVerticalHeaderLabels(m_kind.inspectionRowLabels);
    }
    // Holds one sheet per cycle: of two with the same cycle the later row replaces the earlier.
    // The map is local, so the records are gone after this method and appendSheetColumn has to
    // take what it needs during the call.
    QMap<int, std::shared_ptr<KindInspectionRecord>> byCycle;
    for (int row = 0; row < r.rows(); ++row) {
        std::shared_ptr<KindInspectionRecord> record(makeInspectionRecord());
        const RowsRead<bool> found = record->read(r.toInt(row, 0));
        // A sheet refused is no sheet missing: said once, and the sheets read before are shown.
        if (!found) {
            sayFormReadRefused(this, QStringLiteral("Ведомости обследования элемента"), found.why());
            break;
        }
        if (*found)
            byCycle[r.toInt(row, 1)] = record;
    }
    // A sheet whose cycle is not in CycleOrder gets no column.
    for (int cycleId : projectContext().CycleOrder) {
        const auto found = byCycle.constFind(cycleId);
        if (found == byCycle.constEnd())
            continue;
        appendSheetColumn(m_inspections, **found, inspectionCells(**found));
    }
}

void ElementPassportDialog::loadFiles()
{
    const QList<QPair<QString, QLabelClickable*>> files{{QStringLiteral("abris"), w.AbrisLabel},
                                                        {QStringLiteral("photo"), w.PhotoLabel},
                                                        {QStringLiteral("geocol"), w.ColumnLabel}};
    for (const auto& file : files) {
        const RowsRead<QPixmap> picture = readFile(file.first);
        // A picture not read is not "no picture": said once, the labels left as they are.
        if (!picture) {
            warnRefusedRead(this, pictureUnreadText(file.first, picture.why()));
            return;
        }
        if (!picture->isNull())
            file.second->setPixmap(scaledPicture(*picture, file.second->size()));
    }
}

RowsRead<QPixmap> ElementPassportDialog::readFile(const QString& fileType) const
{
    return readElementFilePixmap(fileType, m_elementId, m_kind.filesTable);
}

// With an error pointer the message goes to the caller and no box is shown; without one the user
// is warned here. The existing file id is looked up first because the write needs it.
bool ElementPassportDialog::saveFile(const QPixmap& picture, const QString& fileType, QString* error)
{
    const RowsRead<int> fileId = readElementFileId(fileType, m_kind.filesTable, m_elementId);
    QString message;
    if (!fileId) {
        // Whether the element has the picture already is not known: nothing is stored.
        message = fileId.why();
    } else {
        int id = *fileId;
        if (saveElementFilePixmap(picture, fileType, id, m_elementId, m_kind.filesTable, &message))
            return true;
    }
    if (error)
        *error = message.trimmed();
    else
        warn(this, m_kind.pictureFailed.arg(message));
    return false;
}

// The full cropped picture is stored, and only the copy for the label is scaled. Cancelling the
// choice, or a failed save, leaves the label as it was.
void ElementPassportDialog::uploadFile(QLabelClickable* label, const QString& fileType)
{
    if (m_elementId == -1)
        return;
    QPixmap picture;
    if (!pickCroppedPicture(this, label, &picture))
        return;
    // The label shows a new picture only once it is stored.
    if (saveFile(picture, fileType))
        label->setPixmap(scaledPicture(picture, label->size()));
}

bool ElementPassportDialog::readNumber(QLineEdit* field, const QString& shown, double stored, FieldNumber& value)
{
    return readFieldNumberOrWarn(this, field, shown, stored, &value);
}

// Checks all input, then the name, then writes only the changed fields. Each failure before the
// write returns false with the dialog open and the user's entries kept; success closes the dialog.
bool ElementPassportDialog::applyChanges()
{
    if (m_elementId == -1)
        return false;
    const QString name = w.ElementName->text();
    // A combo without a current item stands for the loaded value.
    const int positionId =
        w.PositionCombo->currentIndex() < 0 ? m_stored.positionId : w.PositionCombo->currentData().toInt();
    const QString typeId = w.TypeCombo->currentIndex() < 0 ? m_stored.typeId : w.TypeCombo->currentData().toString();
    const QString stateId =
        w.StateCombo->currentIndex() < 0 ? m_stored.stateId : w.StateCombo->currentData().toString();
    FieldNumber x, y, z, h;
    // The chain stops at the first field that cannot be read, so the user gets one warning at a
    // time and nothing has been written yet.
    if (!readNumber(w.XText, m_shownX, m_stored.x, x) || !readNumber(w.YText, m_shownY, m_stored.y, y)
        || !readNumber(w.ZText, m_shownZ, m_stored.z, z) || !readNumber(w.HeightText, m_shownH, m_stored.h, h))
        return false;
    ElementFieldChanges changes;
    if (!readExtraValues(&changes))
        return false;
    // An unchanged name is not looked up, since the lookup is not told which element asks and
    // would find this element's own row. The position is the one chosen in the combo, not the
    // stored one.
    if (name != m_stored.name) {
        const RowsRead<bool> taken = readPositionHoldsName(name, positionId, m_kind.elementTable);
        if (!taken) {
            showRefusedRead(this, nameCheckRefusedText(taken.why()));
            return false;
        }
        if (*taken) {
            warn(this, QStringLiteral("Имя \"%1\" уже есть в базе данных").arg(name));
            return false;
        }
    }
    const ShownElementFields now{typeId, name, stateId, positionId};
    addShownFieldChanges(&changes, m_stored, now, x, y, z, h);
    // The loaded version goes along so that another user's change is noticed: if the row was read
    // at version 5 and is at 6 by now, the outcome is ChangedMeanwhile and their values are not
    // overwritten.
    const ElementFieldsWrite write = writeElementFields(projectContext().connection(), ElementKey{m_kind.elementTable, m_elementId},
                                                        m_stored.version, m_stored.name, changes.fields());
    if (!write.written()) {
        if (write.outcome == ElementFieldsWrite::ChangedMeanwhile) {
            // The passport shows what is stored now, for the user to make the change again over it.
            warn(this, write.message);
            // The reload also takes the new version; with the old one, each further Apply would
            // meet the same conflict.
            loadElement(m_elementId);
            return false;
        }
        // The name can still be taken here although the check above passed, because another user
        // may have stored it between the two statements.
        warn(this, write.outcome == ElementFieldsWrite::NameTaken
                       ? sql::fillPlaceholders(m_kind.nameTakenOnWrite, {name})
                       : sql::fillPlaceholders(m_kind.updateFailed, {name, write.refusal()}));
        return false;
    }
    hostPrint(QStringLiteral("Элемент %1 успешно обновлен").arg(name));
    // The stored copy and the kind's own values move on only after a successful write, so after a
    // failure they still describe the database row.
    m_stored.keepWritten(now, x, y, z, h, write.version);
    keepExtraValues();
    refreshInspectorPages();
    accept();
    return true;
}

int ElementPassportDialog::currentSheetId() const
{
    return currentColumnSheetId(w.InspectionView, m_inspections);
}

// One path for three actions: create passes (false, true), edit (true, false) and copy (true,
// true). A copy is thus loaded exactly like an edit and differs only in the newSheet flag. The
// line's %1 takes the element name.
void ElementPassportDialog::runSheet(bool fromStored, bool asNew, const QString& line)
{
    std::unique_ptr<InspectionSheetForm> sheet(makeSheet());
    KindInspectionRecord* record = sheet->sheetRecord();
    if (fromStored) {
        const int id = currentSheetId();
        if (id == -1)
            return;
        // A sheet that cannot be read opens nothing (a refusal is said); the table shows what is there now.
        if (!sheet->loadInspection(id)) {
            loadInspections();
            return;
        }
    } else {
        // A new sheet has nothing to load, so the element id and name are put into the record
        // before showRecord displays it.
        record->elementId = m_elementId;
        if (const RowsRead<ReadDone> named = record->loadElementName(m_elementId); !named) {
            showRefusedRead(this, sheetNotOpenedText(elementNameUnreadText(named.why())));
            return;
        }
        sheet->showRecord();
    }
    sheet->newSheet = asNew;
    // Done after loading, so for kinds with this flag the element's state replaces the one the
    // stored sheet brought along.
    if (m_kind.sheetsTakeElementState)
        sheet->setStateId(m_stored.stateId);
    if (sheet->exec() != QDialog::Accepted)
        return;
    // The state is recomputed from the sheets just saved, and only then are the inspector pages
    // reloaded; the other way round they would show the old state and hold an outdated row
    // version.
    loadInspections();
    recomputeState();
    refreshInspectorPages();
    hostPrint(line.arg(m_stored.name));
}

void ElementPassportDialog::createSheet()
{
    runSheet(false, true, m_kind.sheetCreated);
}

void ElementPassportDialog::editSheet()
{
    runSheet(true, false, m_kind.sheetUpdated);
}

void ElementPassportDialog::copySheet()
{
    runSheet(true, true, m_kind.sheetCopied);
}

// The record is read before it is removed, so a sheet that could not be read is not deleted and
// the message says so.
void ElementPassportDialog::deleteSheet()
{
    const int id = currentSheetId();
    if (id == -1)
        return;
    std::unique_ptr<KindInspectionRecord> record(makeInspectionRecord());
    const RowsRead<bool> found = record->read(id);
    if (!found) {
        showRefusedRead(this, sheetUnreadText(found.why()) + QStringLiteral(" Ведомость не удалена."));
        return;
    }
    if (!*found)
        return;
    QString error;
    if (!record->remove(&error)) {
        warn(this, QStringLiteral("Ведомость обследования не удалена:\n") + error);
        return;
    }
    loadInspections();
    recomputeState();
    refreshInspectorPages();
    hostPrint(m_kind.sheetDeleted.arg(m_stored.name));
}

// Writes the state that follows from the sheets into the element's row, and brings the combo, the
// stored copy and the version into line with it.
void ElementPassportDialog::recomputeState()
{
    PGconn* conn = projectContext().connection();
    const QString fallback = projectContext().defaultStateId();
    // The two forms need different templates: execParams expects $1 and $2, the other %1 and %2.
    // The two-argument arg replaces both in one pass, so a percent sign followed by a digit inside
    // the fallback text is not taken for a placeholder.
    const sql::Result r =
        m_kind.recomputeWithParameters
            ? sql::execParams(conn, m_kind.recomputeTemplate, {m_elementId, fallback})
            : sql::exec(conn, m_kind.recomputeTemplate.arg(QString::number(m_elementId), sql::literal(conn, fallback)));
    if (r.tuplesOk() && r.rows() > 0) {
        setStateId(r.text(0, 0));
        // The state is the sheets', not another user's change of the row.
        if (r.columns() > 1)
            m_stored.version = r.text(0, 1).toLongLong();
    }
}

void ElementPassportDialog::refreshInspectorPages()
{
    forEachInspectorPage([this](QWidget* page) { refreshPage(page, m_elementId); });
}

// Element ids are unique only within a kind's table, so element 7 of one kind must not reload the
// page of element 7 of another; the measurement table tells the kinds apart. The cast gives null
// for a widget that is no inspector page.
void ElementPassportDialog::refreshPage(QWidget* widget, int elementId)
{
    auto* page = qobject_cast<ElementInspectorPage*>(widget);
    if (page && page->measTable() == m_kind.measTable && page->elementId() == elementId)
        page->loadElement(elementId);
}

int ElementPassportDialog::currentMeasureId() const
{
    return currentRowMeasureId(w.MeasuresView, m_measures);
}

void ElementPassportDialog::editMeasure()
{
    const int id = currentMeasureId();
    if (id == -1)
        return;
    // The table is read again only after the dialog was accepted; a cancelled edit costs no query
    // and keeps the current row.
    if (runEditDialog(id))
        loadMeasures();
}

void ElementPassportDialog::deleteMeasure()
{
    const int id = currentMeasureId();
    // The id is tested first, so without a current measurement the user is not asked anything.
    if (id != -1 && deleteMeasureAfterQuestion(this, m_kind.measTable, m_kind.measKey, id))
        loadMeasures();
}
