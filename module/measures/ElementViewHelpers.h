#pragma once

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVariant>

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
class QStandardItem;
class QStandardItemModel;
class QTableView;

// Pieces shared by the kinds' inspectors, passports and measurement edit
// dialogs. None checks the connection; failures show in the results.

// Positions (id as int) and element types (type id kept as text). True when
// the query succeeded and the combo was refilled; else the combo is untouched.
bool fillInspectorPositionsCombo(QComboBox* combo);
bool fillPassportPositionsCombo(QComboBox* combo);
bool fillInspectorTypesCombo(QComboBox* combo, const QString& typesTable);
bool fillPassportTypesCombo(QComboBox* combo, const QString& typesTable);
// An inspector page's states, the kind's types and the positions.
void fillInspectorCombos(QComboBox* states, QComboBox* types, QComboBox* positions, const QString& typesTable);

// Two columns "Цикл измерений" (220 pixels) and "Дата измерений", the model in
// the view and a custom context menu.
void setMeasuresTableHeader(QTableView* view, QStandardItemModel* model);
// The cycle cell (measurement id under Qt::UserRole, cycle id under
// Qt::UserRole + 1) and the date cell of a record, both read-only; empty for
// no record. The caller owns the items.
QList<QStandardItem*> makeMeasureRowItems(const BaseMeasure* record);
QStandardItem* makeReadOnlyItem(const QString& text, const QVariant& value = QVariant());

// Runs the statement and fills the map: first column -> the other columns'
// texts. False (map untouched) when it fails.
bool queryIdListMap(const QString& statement, QMap<int, QStringList>* map);
// A passport's catalogues through queryIdListMap: the cycles (number, start,
// end, description; by start date), devices and performers.
void loadPassportCatalogs(QMap<int, QStringList>* cycles, QMap<int, QStringList>* devices,
                          QMap<int, QStringList>* performers);
// The inspection sheet of the view's current column (its header item's
// Qt::UserRole); -1 without a current cell or a header item.
int currentColumnSheetId(const QAbstractItemView* view, const QStandardItemModel* model);
// True when the position holds an element of exactly that name.
bool elementNamesInPosition(const QString& name, int positionId, const QString& elementTable);
// Whether an inspector page may rename its element to `name`: false after
// the warning `takenText` (%1 the name) when the query's first column lists
// it, or (no warning, the server's message in `error`) when the query fails.
bool nameFreeFor(QWidget* parent, const QString& namesQuery, const QString& name, QString* error,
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

// Element pictures (PNG) in the kind's files table, by file type
// ('abris', 'photo', 'geocol').
int findElementFileId(const QString& fileType, const QString& filesTable, const int& elementId);
// A new pixmap owned by the caller, or null.
QPixmap* loadElementFilePixmap(const QString& fileType, const int& elementId, const QString& filesTable);
// Inserts (fileId -1, which then receives the new id) or updates the row.
bool saveElementFilePixmap(const QPixmap& pixmap, const QString& fileType, int& fileId, const int& elementId,
                           const QString& filesTable);

// True when the element already has a measurement in the cycle.
bool measureExistsForCycle(const int& elementId, const int& cycleId, const QString& measTable);
// The edit dialogs' combos, items in ascending id order, maps filled through
// queryIdListMap; false (combo untouched) when the query fails.
bool fillEditDevicesCombo(QComboBox* combo, QMap<int, QStringList>* devices);
bool fillEditPerformersCombo(QComboBox* combo, QMap<int, QStringList>* performers);
bool fillEditCyclesCombo(QComboBox* combo, QMap<int, QStringList>* cycles);
