#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// The cycle and file of an inspection import.
class InspectionsBulkImportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InspectionsBulkImportDialog(QWidget* parent = nullptr);

    QComboBox* cycleCombo() const { return m_cycleCombo; }
    QString path() const;

public slots:
    void browseFile();
    void onAccept();

private:
    QComboBox* m_cycleCombo;
    QLineEdit* m_pathEdit;
    QPushButton* m_browseButton;
    QPushButton* m_importButton;
    QPushButton* m_cancelButton;
};
