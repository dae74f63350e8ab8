#pragma once

#include "core/RowsRead.h"

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>

class QAbstractItemView;
class QWidget;
class QStandardItemModel;

namespace sql { class Result; }

class BaseMeasure;
class ElementFieldChanges;
class ElementRecord;
struct FieldNumber;
class NcDbObjectId;
class QComboBox;
class QDialog;
class QStandardItem;
class QStandardItemModel;
class QTableView;

// Pieces shared by the kinds' inspectors, passports and measurement edit
// dialogs. None checks the connection; failures show in the results.

// Runs the reads in turn up to the first refusal, which it gives; the reads
// after it are not run (what they fill stays untouched).
RowsRead<ReadDone> readInTurn(std::initializer_list<std::function<RowsRead<ReadDone>()>> reads);

// Positions (id as int) and element types (type id kept as text), the
// passport's types kept whole in the list. A refusal leaves the combo
// untouched and says why (naming who holds the table).
RowsRead<ReadDone> readPositionsCombo(QComboBox* combo);
RowsRead<ReadDone> readInspectorTypesCombo(QComboBox* combo, const QString& typesTable);
RowsRead<ReadDone> readPassportTypesCombo(QComboBox* combo, const QString& typesTable);
// An inspector page's states, the kind's types and the positions: the first
// refusal, the combos after it untouched.
RowsRead<ReadDone> readInspectorCombos(QComboBox* states, QComboBox* types, QComboBox* positions,
                                       const QString& typesTable);
// Two columns "Цикл измерений" (220 pixels) and "Дата измерений", the model in
// the view and a custom context menu.
void setMeasuresTableHeader(QTableView* view, QStandardItemModel* model);
// The cycle cell (measurement id under Qt::UserRole, cycle id under
// Qt::UserRole + 1) and the date cell of a record, both read-only; empty for
// no record. The caller owns the items.
QList<QStandardItem*> makeMeasureRowItems(const BaseMeasure* record);
QStandardItem* makeReadOnlyItem(const QString& text, const QVariant& value = QVariant());

// Runs the statement and fills the map: first column -> the other columns'
// texts. A refusal leaves the map untouched.
RowsRead<ReadDone> readIdListMap(const QString& statement, QMap<int, QStringList>* map);
// A passport's catalogues through readIdListMap: the cycles (number, start,
// end, description; by start date), devices and performers. The first
// refusal, the maps after it untouched.
RowsRead<ReadDone> readPassportCatalogs(QMap<int, QStringList>* cycles, QMap<int, QStringList>* devices,
                                        QMap<int, QStringList>* performers);
// The inspection sheet of the view's current column (its header item's
// Qt::UserRole); -1 without a current cell or a header item.
int currentColumnSheetId(const QAbstractItemView* view, const QStandardItemModel* model);
// Whether the position holds an element of exactly that name; a refusal is
// neither "taken" nor "free".
RowsRead<bool> readPositionHoldsName(const QString& name, int positionId, const QString& elementTable);
// What a passport says when that check was refused: nothing is written.
QString nameCheckRefusedText(const QString& why);
// Whether an inspector page may rename its element to `name`: false after
// the warning `takenText` (%1 the name) when the query's first column lists
// it; a refusal (no warning) when the names could not be read.
RowsRead<bool> readNameFree(QWidget* parent, const QString& namesQuery, const QString& name,
                            const QString& takenText = QStringLiteral("Изменяемое имя '%1' уже есть в базе"));

// The element row's fields every page and passport shows, as read and as the
// user left them; the numbers x, y, z, h go by whether the user typed into
// them. Each one the user changed is added to `changes`.
struct ShownElementFields
{
    QString typeId, name, stateId;
    int positionId = -1;
};
void addShownFieldChanges(ElementFieldChanges* changes, const ShownElementFields& read, const ShownElementFields& now,
                          const FieldNumber& x, const FieldNumber& y, const FieldNumber& z, const FieldNumber& h);
// The element row as stored: as a page or passport loaded it, or as it last
// wrote it. What the user leaves is compared with these values, and a write
// names `version` as the one it replaces.
struct StoredElementFields : ShownElementFields
{
    double x = 0, y = 0, z = 0, h = 0;
    qint64 version = -1;

    // Type, name, state, position (NULL as `nullPosition`), x, y, z and h
    // (NULL as kMissingNumber) from the columns from `first` on.
    void read(const sql::Result& r, int first, int nullPosition = 0);
    // What was just written, as the row now holds it.
    void keepWritten(const ShownElementFields& now, const FieldNumber& newX, const FieldNumber& newY,
                     const FieldNumber& newZ, const FieldNumber& newH, qint64 newVersion);
};
// Moves the element's block by the coordinates the user typed; every other
// coordinate keeps the block's place as the drawing holds it now (a MOVE not
// yet synchronised is never undone by the row's older coordinates).
void placeAsLeft(ElementRecord* record, const NcDbObjectId& block, const FieldNumber& x, const FieldNumber& y,
                 const FieldNumber& z);

// Every text field, text box and combo of a page or form left editable or
// not: not while the row they show could not be read, so that nothing is
// typed over a row the page does not hold.
void setEntryFieldsEnabled(QWidget* page, bool enabled);

// A passport whose element's row was refused: said over its parent naming
// who holds the table ("Данные элемента не прочитаны из базы данных: <why>.
// Окно паспорта закрыто, ничего не изменено."), and the passport closes, at
// once when open (read again), else as soon as it is shown. False, for the
// passport's load to give.
bool closeUnreadPassport(QDialog* passport, const QString& why);

// Element pictures (PNG) in the kind's files table, by file type
// ('abris', 'photo', 'geocol').
// The id of the element's picture of that type: -1 when it has none.
RowsRead<int> readElementFileId(const QString& fileType, const QString& filesTable, int elementId);
// The element's stored picture of that type: a null pixmap when it has none
// (or what is stored is no picture).
RowsRead<QPixmap> readElementFilePixmap(const QString& fileType, int elementId, const QString& filesTable);
// The words of a refused read of a picture of that type, said over a
// passport: "Абрис не прочитан из базы данных: <why>".
QString pictureUnreadText(const QString& fileType, const QString& why);
// Inserts (fileId -1, which then receives the new id) or updates the row.
// False, with why the server refused in the system's words (naming who holds
// the table when the wait for it ran out) in `refusal`, when nothing was stored.
[[nodiscard]] bool saveElementFilePixmap(const QPixmap& pixmap, const QString& fileType, int& fileId,
                                         const int& elementId, const QString& filesTable, QString* refusal);

// Whether the element already has a measurement in the cycle.
RowsRead<bool> readMeasureInCycle(int elementId, int cycleId, const QString& measTable);
// The edit dialogs' combos, items in ascending id order, maps filled through
// readIdListMap; a refusal leaves combo and map untouched.
RowsRead<ReadDone> readEditDevicesCombo(QComboBox* combo, QMap<int, QStringList>* devices);
RowsRead<ReadDone> readEditPerformersCombo(QComboBox* combo, QMap<int, QStringList>* performers);
RowsRead<ReadDone> readEditCyclesCombo(QComboBox* combo, QMap<int, QStringList>* cycles);
