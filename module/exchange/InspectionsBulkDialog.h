#pragma once

#include <QDialog>
#include <QString>

// What the inspection exchange commands print without a connection.
extern const QString kInspectionsNoConnection;

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// What the inspection export and import dialogs share: the cycle combo
// ("CycleCombo"), the read-only file field ("PathEdit") with its browse button
// ("BrowseBtn"), the dialog's action button and "Отмена" ("CancelBtn"), at
// least 400 wide. A dialog with an option shows its check box under the file
// row; one without keeps a gap under the cycle and a stretch above the
// buttons.
class InspectionsBulkDialog : public QDialog
{
    Q_OBJECT
public:
    QComboBox* cycleCombo() const { return m_cycleCombo; }
    QString path() const;

    // Runs the dialog: the chosen cycle once accepted; 0 when it was not, or
    // when no cycle was chosen ("\nОшибка: Цикл не выбран.\n").
    int execForCycle();

protected:
    struct Texts
    {
        QString title;
        QString cycleLabel;
        QString pathLabel;
        QString action;
        QString actionName;
        QString option;      // empty: no option
        QString optionName;
    };

    InspectionsBulkDialog(QWidget* parent, const Texts& texts);

    // Puts a chosen file into the field; an empty choice (cancelled) leaves it.
    void takeChosenPath(const QString& chosen);

    QComboBox* m_cycleCombo;
    QLineEdit* m_pathEdit;
    QCheckBox* m_option = nullptr;
    QPushButton* m_browseButton;
    QPushButton* m_actionButton;
    QPushButton* m_cancelButton;
};
