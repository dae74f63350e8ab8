#pragma once

class QMenu;
class QWidget;

// The context menu of the inspection sheets: "Выбрать все" checks and
// "Снять все" unchecks every check box of the sheet.
namespace inspectionchecks {

// Checks or unchecks every check box below the widget.
void setAllChecked(QWidget* sheet, bool checked);

// The menu with the two actions, parented to the sheet (the caller may delete it).
QMenu* makeMenu(QWidget* sheet);

// A right click on the sheet opens that menu (made once, a child of the sheet) at the pointer.
void install(QWidget* sheet);

} // namespace inspectionchecks
