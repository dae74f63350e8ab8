#pragma once

#include <QMap>
#include <QStringList>
#include <functional>

class InspectionRecord;
class QMenu;
class QStandardItemModel;
class QWidget;
struct PassportWidgets;

// Pieces every kind's passport shares, whether it stands on the shared
// passport dialog or still draws its own tabs.

// Hides "Экспорт в документ", puts "Двойной клик \n для загрузки" on the three
// picture labels, fills the positions, states and the kind's types, and reads
// the cycles, devices and performers. Lists the server refused would pass for
// a project without them: the passport says so (naming who holds the table)
// and closes as soon as it is shown, nothing written.
void preparePassportFields(QDialog* passport, const PassportWidgets& w, const QString& typesTable,
                           QMap<int, QStringList>* cycles, QMap<int, QStringList>* devices,
                           QMap<int, QStringList>* performers);

// The sheet list's context menu: create, edit, copy, a separator, delete.
QMenu* makeSheetListMenu(QWidget* owner, const std::function<void()>& create, const std::function<void()>& edit,
                         const std::function<void()>& copy, const std::function<void()>& remove);

// "Да" for a set flag, else "Нет".
QString yesNoText(int flag);
// Appends a sheet as a column of read-only cells, headed by its cycle caption
// with the sheet's id under Qt::UserRole.
void appendSheetColumn(QStandardItemModel* model, const InspectionRecord& sheet, const QStringList& cells);

// Calls `visit` with every widget of the first object inspector palette's
// layout; nothing without the palette set, the palette or its layout.
void forEachInspectorPage(const std::function<void(QWidget*)>& visit);
