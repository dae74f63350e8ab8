#pragma once

#include "core/RowsRead.h"
#include "measures/LookupItem.h"

#include <QList>
#include <QMap>
#include <QString>
#include <functional>

class QAbstractItemModel;
class QAbstractItemView;
class QCheckBox;
class QComboBox;
class QLabel;

// Shared pieces of the kinds' measurement import dialogs. Ids travel under
// Qt::UserRole; -1 means that nothing is chosen. Every operation that takes
// a widget does nothing without it.

// Puts a lookup delegate on the preview columns 1 (elements), 2 (cycles),
// 3 (devices) and 4 (performers), replacing (and deleting) the delegate a
// column had. Nothing when the view or model is missing or the model has
// fewer than 5 columns.
void setImportLookupDelegates(QAbstractItemView* view, QAbstractItemModel* model, const LookupList& elements,
                              const LookupList& cycles, const LookupList& devices, const LookupList& performers);

// The text of the entry with that id, "|" shown as "-"; "Не установлено" for
// -1 and an empty text for an id not in the list.
QString lookupCaption(const LookupList& list, int id);

// "Проект/Объект/Подобъект/Позиция" of the current position, or
// "Не выбрана позиция проекта".
void showPositionPath(QLabel* label);

// Pick lists for all rows, each with a first item of id -1; the cycles combo
// selects the latest-starting cycle.
void fillImportCyclesCombo(QComboBox* combo);
void fillImportPerformersCombo(QComboBox* combo);
void fillImportDevicesCombo(QComboBox* combo);
// The positions, with their names kept in the map; the current position is
// selected. The combo's signals are blocked while it fills; a failed query
// changes nothing and answers the refusal (an empty combo is then no
// position chosen: what the caller must not read elements for).
RowsRead<ReadDone> fillImportPositionsCombo(QComboBox* combo, QMap<int, QString>* names);

// Reloads an import dialog's element list for the chosen position (or every
// position, sorted by name, when the box is checked), with the element ids
// of each position in the map when it is given, then calls done. The
// refusal when the elements could not be read (the list and map are then
// empty: what the caller must not take for a position without elements).
RowsRead<ReadDone> loadImportElements(QComboBox* positions, QCheckBox* wholeTable, const QString& elementTable,
                                      LookupList* elements, QMap<int, QList<int>>* elementsByPosition,
                                      const std::function<void()>& done);

// Lookup lists with the record's texts; each replaces the list only when its
// query succeeds, and answers the refusal otherwise. Devices and performers
// check the connection first.
RowsRead<ReadDone> loadDeviceLookups(LookupList* out);
RowsRead<ReadDone> loadPerformerLookups(LookupList* out);
RowsRead<ReadDone> loadCycleLookups(LookupList* out);
