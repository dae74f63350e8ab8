#pragma once

#include "measures/RawLinesModel.h"
#include "kinds/dm/DMImportValidation.h"
#include "measures/MeasureLookups.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QSet>
#include <QStringList>
#include <memory>

class DMMeasure;
class ElementListProxyFilterModel;
class ImportEncodingChoice;
class QStandardItemModel;
namespace Ui { class DMImportCmdDialogClass; }

// The import of DM measurements from a measurement file: the file as read, one
// preview row per data line with its mark, cycle and device found, the
// performer (and anything not found) given for all rows or per cell, each
// complete row validated against the mark's previous measurement, and the
// checked rows written on "Импорт".
class DMImportCmdDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DMImportCmdDialog(QWidget* parent = nullptr);
    ~DMImportCmdDialog() override;

    // Preview columns.
    enum Column { StatusColumn = 0, ElementColumn, CycleColumn, DeviceColumn, PerformerColumn, ValueColumn, ValidityColumn };

    // What tests and the benchmark read.
    const QList<DMMeasure*>& records() const { return m_records; }
    QStandardItemModel* previewModel() const { return m_preview; }
    RawLinesModel* rawModel() const { return m_raw; }
    // Reads a file as OpenFileBtn does after the file dialog.
    void openFile(const QString& fileName);
    // The text copyErrors puts on the clipboard.
    QString errorsText() const;
    // Statements the last "Импорт" sent.
    int lastStatements() const { return m_lastStatements; }

public slots:
    void OpenFileBtn_clicked();
    void BTNOperatorToAll_clicked();
    void BTNToolToAll_clicked();
    void BTNCyclesToAll_clicked();
    void ImportBtn_clicked();
    void CycleListBTN_clicked();
    void DevicesListBTN_clicked();
    void PerformersListBTN_clicked();
    void ConditionChanged(int idx);
    void AllDadabase_clicked();
    void EncodingChange_clicked();
    void SeparatorChange_clicked();
    void ImportTemplate_changed(int index);
    void HandleMeasureDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

private:
    void readFile(const QString& fileName);
    void parseFile();
    QStringList readLines(const QString& fileName) const;
    void addMeasureRow(DMMeasure* record);
    void refreshRow(int row);
    void writeRow(int row);
    int validateMeasure(DMMeasure* record);
    void updateSummary();
    void clearPreview();
    void setupPreview();
    void installDelegates();
    void loadElements();
    void reloadDevices();
    void reloadPerformers();
    void reloadCycles();
    void copyErrors();
    void reload();
    void giveToAll(int column, class QComboBox* combo);
    // Bulk changes detach the sorting proxy so that it sorts once afterwards.
    void detachProxy();
    void attachProxy();
    void connectDataChanged(bool on);

    QStringList m_templateNames;
    std::unique_ptr<Ui::DMImportCmdDialogClass> ui;
    int m_templateIndex = 0;
    QString m_fileName;
    QString m_separator;
    RawLinesModel* m_raw = nullptr;
    ImportEncodingChoice* m_encoding = nullptr;
    QStandardItemModel* m_preview = nullptr;
    ElementListProxyFilterModel* m_proxy = nullptr;
    QList<DMMeasure*> m_records;
    QMap<int, QString> m_positionNames;
    MeasureLookupSet m_lookups;
    QMap<int, QList<int>> m_positionElements;
    QSet<const DMMeasure*> m_untickedByUser;
    DMImportValidator m_validator;
    bool m_dataChangedConnected = false;
    int m_lastStatements = 0;
};
