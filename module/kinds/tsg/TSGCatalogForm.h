#pragma once

#include "core/RowsRead.h"
#include "kinds/tsg/TSGCatalogRecord.h"

#include <QDialog>
#include <QPair>
#include <QVector>

#include <memory>
#include <utility>
#include <vector>

class ElementListProxyFilterModel;
class QLineEdit;
class QStandardItemModel;
namespace Ui { class TSGCatalogFormClass; }

// The catalogue of thermal-stabiliser construction types: the entries listed,
// the selected one shown and edited with its heat-exchange table, entries
// made, copied, deleted and saved, the table exchanged with CSV files. It
// ends only by rejection.
class TSGCatalogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSGCatalogForm(QWidget* parent = nullptr);
    ~TSGCatalogForm() override;

    // Reads the entries; the refusal, with none kept, when the server gave
    // none or not all.
    RowsRead<ReadDone> loadCatalog();
    void fillList();
    // The entry shown in the fields; null before a row was selected.
    const TSGCatalogRecord* currentRecord() const { return m_current; }

public slots:
    void onSelectionChanged();
    void onSaveClicked();
    void onCreateClicked();
    void onCopyClicked();
    void onDeleteClicked();
    void onHeatExchangeMenuRequested(const QPoint& pos);
    void insertHeatExchangeColumn();
    void removeHeatExchangeColumn();
    void clearHeatExchange();
    void exportHeatExchangeCsv();
    void importHeatExchangeCsv();

private:
    struct NumberField
    {
        QLineEdit* edit;
        double TSGCatalogRecord::*value;
        int decimals;
    };

    void setupValidators();
    void loadIcons();
    void createHeatExchangeActions();
    void showRecord(const TSGCatalogRecord& record);
    void showHeatExchange(const QMap<double, double>& pairs);
    bool readRecord(TSGCatalogRecord& record);
    // The columns whose two cells hold numbers, left to right.
    QVector<QPair<double, double>> heatExchangePairs() const;
    QMap<double, double> readHeatExchange() const;
    void appendListRow(const TSGCatalogRecord& record);
    // Inserts a new entry and lists it; its id, or -1 (with the server's message shown) when refused.
    int storeNewEntry(std::unique_ptr<TSGCatalogRecord> record);
    void selectListRowOf(int catalogId);
    int indexOfCatalogId(int catalogId) const;
    QList<int> selectedSourceRows() const;
    // The index in m_entries of the one selected row's entry; -1 unless exactly one listed entry is selected.
    int singleSelectedEntry() const;
    int listRowOf(int catalogId) const;
    QString csvStartPath() const;
    void reportFailure(const QString& error);

    Ui::TSGCatalogFormClass* ui;
    QStandardItemModel* m_listModel;
    ElementListProxyFilterModel* m_sortModel;
    QStandardItemModel* m_heatModel;
    std::vector<std::pair<int, std::unique_ptr<TSGCatalogRecord>>> m_entries;
    // A deleted entry stays shown until another row is selected.
    std::unique_ptr<TSGCatalogRecord> m_deletedCurrent;
    TSGCatalogRecord* m_current = nullptr;
    QVector<NumberField> m_numbers;
    QStringList m_shownNumbers;  // the texts the numeric fields got from showRecord
    QList<QAction*> m_heatActions;
};

// VELKA_TSG_CATALOG
void cmdTsgCatalog();
