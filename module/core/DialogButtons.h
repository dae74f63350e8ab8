#pragma once

#include <QString>

class QDialog;
class QGridLayout;
class QPushButton;

// The two buttons that end a small dialog: okText accepts it, "Отмена"
// rejects it.
struct DialogButtons
{
    QPushButton* ok;
    QPushButton* cancel;
};

// Makes the two buttons and puts them in the grid's row, at `column` and the
// column after it.
DialogButtons addDialogButtons(QDialog& dialog, QGridLayout* grid, const QString& okText, int row, int column);
