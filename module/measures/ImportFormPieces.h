#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QStandardItemModel;
class QTableView;
class QWidget;

// Pieces of the measurement import forms that every kind's dialog shares.

// The radio buttons of the "Разделитель" group and the custom separator field.
struct SeparatorChoice
{
    QRadioButton *semi, *comma, *tab, *space, *custom;
    QLineEdit* customValue;
};

// The separator of the checked button, tested in this order: ";", ",", a tab,
// a blank, the custom field's text as it stands; `current` when none is
// checked. The custom field is enabled exactly while its button is checked.
QString chosenSeparator(const SeparatorChoice& choice, const QString& current);

// The choice a form shows before a file is read: ";" ticked, the custom
// field disabled. Returns ";".
QString showDefaultSeparator(const SeparatorChoice& choice);

// The same choice for the forms whose custom field, once enabled by its
// button, stays enabled, and whose custom text goes through customText.
QString chosenSeparatorKeepingField(const SeparatorChoice& choice, const QString& current,
                                    const std::function<QString(const QString&)>& customText);

// The file dialog over the templates' name filters; the template index follows
// the filter chosen (0 for one not in the list). Empty when cancelled, and the
// index is then unchanged.
QString chooseMeasureFile(QWidget* parent, const QStringList& templateNames, int* templateIndex);


// The preview's look: no row header, the last column stretched, the given
// default column width, sortable, plain rows, nothing selectable.
void setupPreviewView(QTableView* view, int columnWidth);

// Appends the rows to the raw table of an import form, a plain item a cell.
void appendTextRows(QStandardItemModel* model, const QVector<QStringList>& rows);

// The text of the combo's entry with that id; empty when it has none.
QString comboTextOf(const QComboBox* combo, int id);
