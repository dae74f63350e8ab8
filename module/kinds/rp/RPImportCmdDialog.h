#pragma once

#include "measures/MeasureLookups.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QSet>
#include <QStringList>
#include <memory>

class ElementListProxyFilterModel;
class QComboBox;
class QStandardItem;
class QStandardItemModel;
class RPMeasure;
namespace Ui { class RPImportCmdDialogClass; }

// The import of levelling measurements of reference points from a measurement
// file: the file as read, one preview row per data line with its point, cycle
// and device found, the performer (and anything not found) given for all rows
// or per cell, and the checked complete rows written on "Импорт".
class RPImportCmdDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RPImportCmdDialog(QWidget* parent = nullptr);
    ~RPImportCmdDialog() override;

    enum Column { ImportColumn = 0, ElementColumn, CycleColumn, DeviceColumn, PerformerColumn, MeasColumn, PrecisColumn };

    // What tests and the benchmark read.
    const QList<RPMeasure*>& records() const { return m_records; }
    QStandardItemModel* measuresModel() const { return m_measures; }
    QStandardItemModel* rawModel() const { return m_raw; }
    // Reads a file as OpenFileBtn does after the file dialog.
    void openFile(const QString& path);
    // Statements sent by the last import.
    int lastImportStatements() const { return m_lastStatements; }

public slots:
    void HandleMeasureDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

private:
    void chooseFile();
    void rereadFile();
    void onAllDatabaseToggled();
    void onSeparatorChanged();
    void onTemplateChanged(int index);
    void onPositionChanged(int index);
    void applyPerformerToAll();
    void applyDeviceToAll();
    void applyCycleToAll();
    void importMeasures();
    void showCyclesPicker();
    void showDevicesPicker();
    void showPerformersPicker();
    void afterPicker();
    void loadCatalogLookups();

    void loadElementLookups();
    void installDelegates();
    void loadFile(const QString& path);
    void readFile(const QString& path, const QStringList& lines);
    void setupMeasuresTable();
    void addMeasureRow(RPMeasure* record);
    void refreshMeasureRow(int row);
    void writeRowCells(const QList<QStandardItem*>& cells, RPMeasure* record);
    void updateCounters();
    void clearRecords();
    void applyToAll(int column, QComboBox* combo);
    // Bulk changes hold the sorting proxy so that it sorts once afterwards.
    void holdSorting();
    void resumeSorting();

    std::unique_ptr<Ui::RPImportCmdDialogClass> ui;
    QStringList m_templateNames;
    int m_templateIndex = 0;
    QString m_filePath;
    QString m_separator;
    QStandardItemModel* m_raw = nullptr;
    QStandardItemModel* m_measures = nullptr;
    ElementListProxyFilterModel* m_proxy = nullptr;
    QList<RPMeasure*> m_records;
    MeasureLookupSet m_lookups;
    QMap<int, QString> m_positionNames;
    QSet<const RPMeasure*> m_untickedByUser;
    bool m_quiet = false;
    int m_lastStatements = 0;
};
