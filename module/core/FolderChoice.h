#pragma once

#include <QString>

class QLineEdit;
class QWidget;

// The host's folder dialog (folders only, links not resolved) with the
// caption, started in `start`; the chosen folder goes into the field, a
// cancelled choice leaves it.
void chooseFolderInto(QWidget* parent, QLineEdit* field, const QString& caption, const QString& start);
