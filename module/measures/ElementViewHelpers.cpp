/*
 * Moves element data between the database and the Qt widgets of inspectors, passports and edit
 * dialogs, and keeps the values a page needs for its next write. Most reads build a statement, run
 * it on the project's connection and return a RowsRead, which carries either the value or the
 * server's refusal, so callers test for refusal before they use the value. Combos and maps are
 * cleared after the result has been checked, which leaves the old content in place on a refusal. A
 * picture goes by id: readElementFileId tells saveElementFilePixmap whether to insert or update.
 * StoredElementFields holds the row last read or written, and addShownFieldChanges compares the
 * user's fields with such a row to collect what must be written.
 */
#include "measures/ElementViewHelpers.h"

#include "core/ProjectContext.h"
#include "core/RefusedRead.h"
#include "core/ServerRefusal.h"
#include "core/Sql.h"
#include "elements/ElementFieldsWrite.h"
#include "elements/ElementRecord.h"
#include "measures/BaseMeasure.h"
#include "measures/FieldNumber.h"
#include "measures/InspectionRecord.h"
#include "nrxdbgate/NrxDbGate.h"
#include "core/WholeTexts.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMessageBox>
#include <QHeaderView>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTableView>

#include <cmath>
#include <functional>

namespace {

// The statement goes to the server as finished text, without parameters; the picture functions
// below use sql::execParams for their values instead.
sql::Result run(const QString& statement)
{
    return sql::exec(projectContext().connection(), statement);
}

PGconn* connection()
{
    return projectContext().connection();
}

// Expects the id in column 0 and the shown text in column 1. A null combo gives success without
// running the query, so success alone does not prove the table could be read. `idAsText` decides
// whether an item's data is a string or an int, and code that looks an item up must use the same
// type.
RowsRead<ReadDone> fillComboFrom(QComboBox* combo, const QString& statement, bool idAsText)
{
    if (!combo)
        return ReadDone();
    const sql::Result r = run(statement);
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(connection(), r);
    // Signals are not blocked here: slots connected to the combo's index changes run while the
    // list is emptied and refilled.
    combo->clear();
    for (int i = 0; i < r.rows(); ++i)
        combo->addItem(r.text(i, 1), idAsText ? QVariant(r.text(i, 0)) : QVariant(r.toInt(i, 0)));
    return ReadDone();
}

// Fills the map, then the combo with one item per key in ascending id order.
RowsRead<ReadDone> fillEditCombo(QComboBox* combo, QMap<int, QStringList>* map, const QString& statement,
                                 const std::function<QString(const QStringList&)>& text)
{
    // The combo is filled from a map in either case, so a local one stands in when the caller
    // wants no map.
    QMap<int, QStringList> own;
    QMap<int, QStringList>* target = map ? map : &own;
    const RowsRead<ReadDone> read = readIdListMap(statement, target);
    // Without a combo the map has still been filled, and the read counts as done.
    if (!read || !combo)
        return read;
    combo->clear();
    // QMap iterates by key, so the statement's own "order by" has no effect on the items: cycle 2
    // comes before cycle 5 even if it started later.
    for (auto it = target->cbegin(); it != target->cend(); ++it)
        combo->addItem(text(it.value()), it.key());
    keepComboItemsWhole(combo);
    return read;
}

} // namespace

RowsRead<ReadDone> readInTurn(std::initializer_list<std::function<RowsRead<ReadDone>()>> reads)
{
    // The reads come as functions, not as results, so a query after a refusal is never sent. An
    // empty list counts as done.
    for (const auto& read : reads) {
        RowsRead<ReadDone> done = read();
        if (!done)
            return done;
    }
    return ReadDone();
}

RowsRead<ReadDone> readPositionsCombo(QComboBox* combo)
{
    return fillComboFrom(combo, QStringLiteral("select position_id, position from positions order by position_id"),
                         false);
}

// Type ids stay text because ShownElementFields::typeId, which they are compared with, is a
// string. Without an "order by" the items come in whatever order the server returns.
RowsRead<ReadDone> readInspectorTypesCombo(QComboBox* combo, const QString& typesTable)
{
    return fillComboFrom(combo, QStringLiteral("select type_id, name from %1").arg(typesTable), true);
}

RowsRead<ReadDone> readPassportTypesCombo(QComboBox* combo, const QString& typesTable)
{
    const RowsRead<ReadDone> read =
        fillComboFrom(combo, QStringLiteral("select type_id,name from %1").arg(typesTable), true);
    if (read && combo)
        keepComboItemsWhole(combo);
    return read;
}

void setMeasuresTableHeader(QTableView* view, QStandardItemModel* model)
{
    if (!view || !model)
        return;
    model->setColumnCount(2);
    model->setHorizontalHeaderLabels({QStringLiteral("Цикл измерений"), QStringLiteral("Дата измерений")});
    // The model must be in the view before the width is set: the header has no column 0 to resize
    // until then.
    view->setModel(model);
    view->setColumnWidth(0, 220);
    keepHeaderTitlesWhole(view->horizontalHeader());
    // With this policy the view shows no menu itself but emits customContextMenuRequested, which
    // the view's owner has to connect.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
}

QList<QStandardItem*> makeMeasureRowItems(const BaseMeasure* record)
{
    if (!record)
        return {};
    // A record without cycles shows an empty cycle cell.
    const bool hasCycle = record->cycleIndex >= 0 && record->cycleIndex < record->cycles().size();
    // The replacement works on a copy, so the record's own cycle text keeps its '|' characters.
    auto* cycle = new QStandardItem(
        hasCycle ? QString(record->cycles()[record->cycleIndex].text).replace(QLatin1Char('|'), QLatin1Char('-'))
                 : QString());
    cycle->setEditable(false);
    // Without a cycle this role stays unset and reads back as an invalid QVariant, which toInt()
    // turns into 0.
    if (hasCycle)
        cycle->setData(record->cycles()[record->cycleIndex].id, Qt::UserRole + 1);
    cycle->setData(record->measId, Qt::UserRole);
    auto* date = new QStandardItem(record->date.toString(QStringLiteral("dd.MM.yyyy")));
    date->setEditable(false);
    // The date is kept as a value beside its text, because dd.MM.yyyy does not compare
    // chronologically: "02.01.2024" sorts before "15.03.2023".
    date->setData(record->date, Qt::UserRole + 1);
    return {cycle, date};
}

RowsRead<ReadDone> readInspectorCombos(QComboBox* states, QComboBox* types, QComboBox* positions,
                                       const QString& typesTable)
{
    // The states come from the project context and are filled first, outside the refusal handling:
    // a refusal returned here concerns the types or the positions.
    projectContext().fillStatesCombo(states);
    return readInTurn({[&] { return readInspectorTypesCombo(types, typesTable); },
                       [&] { return readPositionsCombo(positions); }});
}

QStandardItem* makeReadOnlyItem(const QString& text, const QVariant& value)
{
    auto* item = new QStandardItem(text);
    item->setData(value, Qt::UserRole);
    item->setEditable(false);
    return item;
}

RowsRead<ReadDone> readPassportCatalogs(QMap<int, QStringList>* cycles, QMap<int, QStringList>* devices,
                                        QMap<int, QStringList>* performers)
{
    // `ds` carries the unformatted date for sorting. Ordering by date_start would take the output
    // column, which is dd.mm.yy text, and put 01.12.24 before 15.01.24. It also lands in the map
    // as a fifth value, after number, start, end and description.
    const QPair<QString, QMap<int, QStringList>*> catalogs[] = {
        {QStringLiteral("select cycle_id, number, TO_CHAR(date_start::date, 'dd.mm.yy') as date_start, "
                        "TO_CHAR(date_end::date, 'dd.mm.yy') as date_end, description, date_start as ds "
                        "from cycles order by ds"),
         cycles},
        {QStringLiteral("select device_id, name,serial,description from devices"), devices},
        {QStringLiteral("select performer_id, fullname,name,post from performers"), performers}};
    // Maps read before a refusal keep their new content, so after a failure new cycles can stand
    // beside old devices and performers.
    for (const auto& catalog : catalogs) {
        const RowsRead<ReadDone> read = readIdListMap(catalog.first, catalog.second);
        if (!read)
            return read;
    }
    return ReadDone();
}

// Sheets are the columns of this table, so the row of the current cell does not matter. A header
// item that carries no id gives 0, not -1.
int currentColumnSheetId(const QAbstractItemView* view, const QStandardItemModel* model)
{
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return -1;
    const QStandardItem* header = model->horizontalHeaderItem(current.column());
    return header ? header->data(Qt::UserRole).toInt() : -1;
}

// The statement runs even when `map` is null, so a refusal is still reported.
RowsRead<ReadDone> readIdListMap(const QString& statement, QMap<int, QStringList>* map)
{
    const sql::Result r = run(statement);
    if (!r.tuplesOk())
        return RowsRead<ReadDone>::refusedBy(connection(), r);
    if (!map)
        return ReadDone();
    map->clear();
    for (int i = 0; i < r.rows(); ++i) {
        QStringList values;
        // Column 0 becomes the key, so list positions are one less than column numbers: for
        // "device_id, name, serial" the name is value 0 and the serial value 1. If an id repeats,
        // the last row wins.
        for (int c = 1; c < r.columns(); ++c)
            values << r.text(i, c);
        map->insert(r.toInt(i, 0), values);
    }
    return ReadDone();
}

// The name is compared here and never enters the statement, so quotes in it do no harm; the match
// is exact, including case. The element's own row is not excluded: asked with the name it already
// has in that position, this answers true.
RowsRead<bool> readPositionHoldsName(const QString& name, int positionId, const QString& elementTable)
{
    const sql::Result r =
        run(QStringLiteral("select element_name from %2 where position_id=%1").arg(positionId).arg(elementTable));
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(connection(), r);
    for (int i = 0; i < r.rows(); ++i) {
        if (r.text(i, 0) == name)
            return true;
    }
    return false;
}

QString nameCheckRefusedText(const QString& why)
{
    return QStringLiteral("Имена элементов позиции не прочитаны из базы данных: %1. Элемент не изменен.").arg(why);
}

// findChildren searches nested widgets too, so fields inside tabs and group boxes follow, as does
// the line edit within an editable combo. Enabling applies to all of them, including fields that
// were disabled for another reason before; such fields must be disabled again afterwards.
void setEntryFieldsEnabled(QWidget* page, bool enabled)
{
    for (QLineEdit* field : page->findChildren<QLineEdit*>())
        field->setEnabled(enabled);
    for (QComboBox* combo : page->findChildren<QComboBox*>())
        combo->setEnabled(enabled);
    for (QPlainTextEdit* text : page->findChildren<QPlainTextEdit*>())
        text->setEnabled(enabled);
    for (QTextEdit* text : page->findChildren<QTextEdit*>())
        text->setEnabled(enabled);
}

// The -1 for "no picture" is the value saveElementFilePixmap takes as a request to insert, so the
// result can be passed on directly. A refusal must not be turned into -1, or an existing picture
// would get a second row.
RowsRead<int> readElementFileId(const QString& fileType, const QString& filesTable, int elementId)
{
    // The file type is one of the enum's fixed values; it still goes in as a
    // parameter so that no text reaches the statement.
    PGconn* conn = projectContext().connection();
    // A table name cannot be a statement parameter, so it goes into the text through
    // sql::identifier.
    const sql::Result r = sql::execParams(conn,
        QStringLiteral("select file_id from %1 where element_id=$1::integer and file_type=$2::filetype")
            .arg(sql::identifier(conn, filesTable)),
        {QString::number(elementId), fileType});
    if (!r.tuplesOk())
        return RowsRead<int>::refusedBy(conn, r);
    return r.rows() > 0 ? r.toInt(0, 0, -1) : -1;
}

RowsRead<QPixmap> readElementFilePixmap(const QString& fileType, int elementId, const QString& filesTable)
{
    PGconn* conn = projectContext().connection();
    const sql::Result r = sql::execParams(conn,
        QStringLiteral("select content from %1 where element_id=$1::integer and file_type=$2::filetype")
            .arg(sql::identifier(conn, filesTable)),
        {QString::number(elementId), fileType}, true);
    if (!r.tuplesOk())
        return RowsRead<QPixmap>::refusedBy(conn, r);
    // A missing row and a NULL content both give a null pixmap, which is a successful read and not
    // a refusal.
    if (r.rows() == 0 || r.isNull(0, 0))
        return QPixmap();
    return pixmapFromStored(r.bytes(0, 0));
}

bool closeUnreadPassport(QDialog* passport, const QString& why)
{
    closeRefusedDialog(passport,
                       QStringLiteral("Данные элемента не прочитаны из базы данных: %1. Окно паспорта закрыто, ничего "
                                      "не изменено.")
                           .arg(why));
    // reject() ends a dialog that is open. Before exec() it would be lost, since exec() shows the
    // dialog afresh, so that case is left to closeRefusedDialog.
    if (passport->isVisible())
        passport->reject();
    return false;
}

QString pictureUnreadText(const QString& fileType, const QString& why)
{
    // Any type other than "abris" and "photo" is worded as the geological column.
    const QString picture = fileType == QLatin1String("abris")   ? QStringLiteral("Абрис")
                            : fileType == QLatin1String("photo") ? QStringLiteral("Фотография")
                                                                 : QStringLiteral("Геологическая колонка");
    // The participle agrees in gender: "Абрис" is masculine, the other two nouns are feminine.
    const QString read = fileType == QLatin1String("abris") ? QStringLiteral("прочитан") : QStringLiteral("прочитана");
    // The three texts go in by one arg() call, so a "%1" inside the server's message is not taken
    // for a placeholder.
    return QStringLiteral("%1 не %2 из базы данных: %3").arg(picture, read, why);
}

// `refusal` must not be null: it is written through on failure and left untouched on success.
bool saveElementFilePixmap(const QPixmap& pixmap, const QString& fileType, int& fileId, const int& elementId,
                           const QString& filesTable, QString* refusal)
{
    PGconn* conn = projectContext().connection();
    // Both statements below number their parameters in this order: element id, file type, PNG
    // bytes.
    const QVector<QVariant> params = {QString::number(elementId), fileType, pngBytes(pixmap)};
    if (fileId == -1) {
        const sql::Result r = sql::execParams(conn,
            QStringLiteral("insert into %1 (element_id , file_type, content) values ($1::integer, $2::filetype, "
                           "$3::bytea) returning file_id").arg(filesTable),
            params);
        // "returning" makes a successful insert yield a row. Without one there is no id to hand
        // back, so that counts as a failure too.
        if (!r.tuplesOk() || r.rows() == 0) {
            *refusal = writeRefusalText(conn, r);
            return false;
        }
        // The caller's variable receives the new id, so its next save of this picture updates the
        // row and does not insert another.
        fileId = r.toInt(0, 0, -1);
        return true;
    }
    // arg() fills the % markers only; $1 to $3 stay in the text for the server. This statement
    // returns no rows, so success is commandOk() here, not tuplesOk().
    const sql::Result r = sql::execParams(conn,
        QStringLiteral("update %2 set (element_id , file_type, content) = ($1::integer, $2::filetype, $3::bytea) "
                       "where file_id=%1").arg(fileId).arg(filesTable),
        params);
    if (!r.commandOk())
        *refusal = writeRefusalText(conn, r);
    return r.commandOk();
}

RowsRead<bool> readMeasureInCycle(int elementId, int cycleId, const QString& measTable)
{
    const sql::Result r = run(QStringLiteral("select cycle_id from %3 where cycle_id=%1 and element_id=%2")
                                  .arg(cycleId)
                                  .arg(elementId)
                                  .arg(measTable));
    if (!r.tuplesOk())
        return RowsRead<bool>::refusedBy(connection(), r);
    return r.rows() > 0;
}

RowsRead<ReadDone> readEditDevicesCombo(QComboBox* combo, QMap<int, QStringList>* devices)
{
    return fillEditCombo(combo, devices, QStringLiteral("select device_id, name,serial,description from devices"),
                         [](const QStringList& v) {
                             // value() gives an empty string for an index the list does not have,
                             // so a short row cannot cause an out-of-range access.
                             return QStringLiteral("%1 %2 %3").arg(v.value(0), v.value(1), v.value(2));
                         });
}

RowsRead<ReadDone> readEditPerformersCombo(QComboBox* combo, QMap<int, QStringList>* performers)
{
    // Shows the full name and the post; value 1, the short name column, is left out.
    return fillEditCombo(combo, performers, QStringLiteral("select performer_id, fullname,name,post from performers"),
                         [](const QStringList& v) { return QStringLiteral("%1  %2").arg(v.value(0), v.value(2)); });
}

RowsRead<ReadDone> readEditCyclesCombo(QComboBox* combo, QMap<int, QStringList>* cycles)
{
    return fillEditCombo(combo, cycles,
                         QStringLiteral("select cycle_id, number, TO_CHAR(date_start::date, 'dd.mm.yy') as date_start, "
                                        "TO_CHAR(date_end::date, 'dd.mm.yy') as date_end, description, date_start as ds "
                                        "from cycles order by ds"),
                         [](const QStringList& v) {
                             // For number 3, 01.04.24, 30.04.24 and description "весна" the item
                             // reads "Цикл 3 от 01.04.24 до 30.04.24 (весна)". The raw date, value
                             // 4, is not shown.
                             return QStringLiteral("Цикл %1 от %2 до %3 (%4)")
                                 .arg(v.value(0), v.value(1), v.value(2), v.value(3));
                         });
}

// The caller's query decides which names count, including whether the element's own name is among
// them. The comparison is exact. Test the result for a refusal first: "not read" must not pass for
// "taken" or "free".
RowsRead<bool> readNameFree(QWidget* parent, const QString& namesQuery, const QString& name, const QString& takenText)
{
    const sql::Result names = run(namesQuery);
    if (!names.tuplesOk())
        return RowsRead<bool>::refusedBy(connection(), names);
    for (int i = 0; i < names.rows(); ++i) {
        if (names.text(i, 0) == name) {
            QMessageBox::warning(parent, QStringLiteral("Внимание"), sql::fillPlaceholders(takenText, {name}),
                                 QMessageBox::Ok);
            return false;
        }
    }
    return true;
}


void addShownFieldChanges(ElementFieldChanges* changes, const ShownElementFields& read, const ShownElementFields& now,
                          const FieldNumber& x, const FieldNumber& y, const FieldNumber& z, const FieldNumber& h)
{
    changes->changed(QStringLiteral("type_id"), read.typeId, now.typeId);
    changes->changed(QStringLiteral("element_name"), read.name, now.name);
    changes->changed(QStringLiteral("state_id"), read.stateId, now.stateId);
    changes->changed(QStringLiteral("position_id"), read.positionId, now.positionId);
    const QPair<QString, const FieldNumber*> numbers[] = {
        {QStringLiteral("x"), &x}, {QStringLiteral("y"), &y}, {QStringLiteral("z"), &z}, {QStringLiteral("h"), &h}};
    // Numbers are written by the `typed` flag and not by comparing values, so a field that shows a
    // stored 12.3456 as 12.35 does not write the rounded figure back when left alone.
    for (const auto& number : numbers)
        if (number.second->typed)
            changes->set(number.first, number.second->sql());
}

// Needs a result with at least one row and eight consecutive columns in this order. With an
// element id in column 0 and `first` = 1, the type is column 1 and h column 8, so further columns
// start at 9. `version` is not read here and must be set separately.
void StoredElementFields::read(const sql::Result& r, int first, int nullPosition)
{
    typeId = r.text(0, first);
    name = r.text(0, first + 1);
    stateId = r.text(0, first + 2);
    positionId = r.isNull(0, first + 3) ? nullPosition : r.toInt(0, first + 3);
    // A NULL coordinate becomes kMissingNumber, since 0 is a valid coordinate and could not be
    // told from it.
    x = r.toDouble(0, first + 4, kMissingNumber);
    y = r.toDouble(0, first + 5, kMissingNumber);
    z = r.toDouble(0, first + 6, kMissingNumber);
    h = r.toDouble(0, first + 7, kMissingNumber);
}

// Call it after the write has succeeded: later edits are compared with these values, and the next
// write names `newVersion` as the row it replaces.
void StoredElementFields::keepWritten(const ShownElementFields& now, const FieldNumber& newX, const FieldNumber& newY,
                                      const FieldNumber& newZ, const FieldNumber& newH, qint64 newVersion)
{
    // Assigns the base part alone, that is type, name, state and position; the numbers and the
    // version follow one by one.
    static_cast<ShownElementFields&>(*this) = now;
    x = newX.value;
    y = newY.value;
    z = newZ.value;
    h = newH.value;
    version = newVersion;
}

// Changes the record's coordinates only; the block itself is opened for reading. With the block at
// (100, 200, 5), an older x of 90 in the record and 250 typed for y, the record ends as (100, 250,
// 5).
void placeAsLeft(ElementRecord* record, const NcDbObjectId& block, const FieldNumber& x, const FieldNumber& y,
                 const FieldNumber& z)
{
    // If the block id is null or the block cannot be opened, the record's own coordinates remain
    // the starting point.
    if (!block.isNull()) {
        NcDbObjectPointer<NcDbBlockReference> ref(block, NcDb::kForRead);
        if (ref) {
            const NcGePoint3d now = ref->position();
            record->x = now.x;
            record->y = now.y;
            record->z = now.z;
        }
    }
    const QPair<double*, const FieldNumber*> coordinates[] = {{&record->x, &x}, {&record->y, &y}, {&record->z, &z}};
    // Typed values go in last so that they override the block's position. One that is not finite
    // is skipped, and that coordinate stays as it was.
    for (const auto& c : coordinates)
        if (c.second->typed && std::isfinite(c.second->value))
            *c.first = c.second->value;
}
