#pragma once

#include "exchange/ElementImportLines.h"

#include <QStringList>

// The header line an element list may open with: its cells name the columns,
// in Russian or Latin words ("Имя;X;Y;Отметка", "name;x;y;z"), and assign
// the roles.

// The role a header cell names, or RoleCount when it names none. Letter case,
// quotes, blanks, a unit after a comma or in brackets ("X, м", "Отметка (м)")
// and a Cyrillic "Х"/"У" for X/Y do not count.
ImportRole importRoleOfCaption(const QString& caption);

// Whether the cells are a header line: they name the name, X and Y columns,
// every cell naming a role names its own, and no other cell holds a digit.
// *columns then gets the role of every column named (the others -1).
bool readImportHeader(const QStringList& cells, ImportColumns* columns);

// The caption the raw table and the summary give a role ("Имя", "X", "Абс. отм.").
QString importRoleCaption(ImportRole role);

// Which file column is which, said before anything is written: "1 — Имя,
// 2 — Y, 3 — X" in the order of the columns; roles whose column the file
// lacks are named as missing.
QString importColumnsSummary(const ImportColumns& columns, int columnCount);
