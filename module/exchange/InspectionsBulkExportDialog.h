#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The cycle, file and position filter of an inspection export.
class InspectionsBulkExportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InspectionsBulkExportDialog(QWidget* parent = nullptr);

    QComboBox* cycleCombo() const { return m_cycleCombo; }
    QString path() const;
    bool analyticOnly() const;

public slots:
    void onBrowse();

private:
    QComboBox* m_cycleCombo;
    QLineEdit* m_pathEdit;
    QCheckBox* m_analyticCheck;
    QPushButton* m_browseButton;
    QPushButton* m_exportButton;
    QPushButton* m_cancelButton;
};
