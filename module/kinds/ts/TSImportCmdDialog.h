#pragma once

#include "measures/RawLinesModel.h"
#include "kinds/ts/TSImportValidator.h"
#include "measures/MeasureLookups.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QStringList>
#include <memory>

class ElementListProxyFilterModel;
class ImportEncodingChoice;
class QComboBox;
class QStandardItemModel;
class TSMeasure;
namespace Ui { class TSImportCmdDialogClass; }

// "Всего: … | Без данных: … | Верифицированных: …" over the records; stores
// each record's valid flag.
QString tsImportStatistics(const QList<TSMeasure*>& records);

// The import of thermometric measurements from logger files: the file as
// read, one preview row per measurement with its well, cycle and device found,
// the performer and the air temperature given for all rows or per cell, each
// row validated against its position's criterion and its previous
// measurement, and the checked rows written on "Импорт".
class TSImportCmdDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TSImportCmdDialog(QWidget* parent = nullptr);
    ~TSImportCmdDialog() override;

    enum Column {
        StatusColumn = 0, ElementColumn, CycleColumn, DeviceColumn, PerformerColumn, AirColumn, DataColumn,
        ValidityColumn
    };

    const QList<TSMeasure*>& records() const { return measures; }
    QStandardItemModel* previewModel() const { return measuresModel; }
    RawLinesModel* rawInputModel() const { return rawModel; }
    // The text copyErrors puts on the clipboard.
    QString errorsText() const;

    int validateMeasure(TSMeasure* record);
    int positionOfElement(int elementId);
    // Statements the last "Импорт" sent.
    int lastStatements() const { return m_lastStatements; }

public slots:
    void OpenFileBtn_clicked();
    void BTNOperatorToAll_clicked();
    void BTNToolToAll_clicked();
    void BTNCyclesToAll_clicked();
    void BTNEnvTempToAll_clicked();
    void ImportBtn_clicked();
    void CycleListBTN_clicked();
    void DeviceListBTN_clicked();
    void PerformersListBTN_clicked();
    void ConditionChanged(int idx);
    void AllDadabase_clicked();
    void EncodingChange_clicked();
    void SeparatorChange_clicked();
    void ImportTemplate_changed(int index);
    void HandleMeasureDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void showMeasureData(TSMeasure* record);
    void copyErrors();

private:
    void loadFile(const QString& path);
    void readFile();
    QStringList readLines(const QString& path) const;
    void addMeasureRow(TSMeasure* record);
    void refreshRow(int row);
    void clearMeasures();
    void reloadElements();
    void setupMeasuresModel();
    void installDelegates();
    void updateStatistics();
    void reload();
    void giveToAll(int column, QComboBox* combo);
    TSMeasure* recordAt(int row) const;

    std::unique_ptr<Ui::TSImportCmdDialogClass> ui;
    ImportEncodingChoice* m_encoding = nullptr;
    QStringList templateNames;
    int templateIndex;
    QString filePath;
    QString separator;
    RawLinesModel* rawModel = nullptr;
    QStandardItemModel* measuresModel = nullptr;
    ElementListProxyFilterModel* proxyModel = nullptr;
    QList<TSMeasure*> measures;
    QMap<int, QString> positionNames;
    LookupList elementLookups, cycleLookups, deviceLookups, performerLookups;
    QMap<int, QList<int>> positionElements;
    TSImportValidator validator;
    bool quiet = false;  // the dialog writes cells itself: no HandleMeasureDataChanged
    int m_lastStatements = 0;
};
