#pragma once

#include "projects/ElementPoint.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <QVector>
#include <array>
#include <memory>

class ElementListProxyFilterModel;
class Position;
class PositionAttributes;
class QModelIndex;
class QStandardItem;
class QStandardItemModel;
namespace sql { class Result; }
namespace Ui { class PositionPassportClass; }

// The passport of one position: identity, analytic flag, stored drawing,
// norms (editable, written by "Применить"), measurement tables of its marks
// and wells, contours and profiles, and its thermal and deformation states
// cycle by cycle. A project tree on the first tab switches it to another
// position. Everything reads and writes through the project context's one
// connection.
class PositionPassport : public QDialog
{
    Q_OBJECT

public:
    // Builds the passport for the project context's current position.
    explicit PositionPassport(QWidget* parent = nullptr);
    ~PositionPassport() override;

    // The held record, owned; replaced by switchToPosition and by a tree click.
    Position* position = nullptr;

    // Replaces the held record by one for that position, reloads every tab
    // when it was found and points the geometry lists at it. True when found;
    // a refused read is said over the passport naming who holds the table,
    // and the record then holds nothing that "Применить" could write.
    bool switchToPosition(int positionId);
    bool positionFound() const;

    void reloadAll();
    void fillHeader();
    void fillCommonTab();
    void fillFileState();
    void loadNorms();
    // Writes the position and its attributes in one transaction; a refused
    // field or a failed statement is reported and nothing is written.
    void applyChanges();
    void onNormChanged(int index);
    void onAnalyticClicked();
    void onTreeClicked(const QModelIndex& index);
    void onDataTabClicked(int tab);
    void onTSCycleChanged(int index);

    // Measurement tables and limit displays.
    void fillCycleCombos();
    void loadMeasureCounts();
    void fillCountTable(QStandardItemModel* model, const sql::Result& result);
    void loadDMTable();
    void onTSCountClicked(const QModelIndex& index);
    void onTSCountHeaderClicked(int section);
    void fillTemperatureLimits();
    void fillDeformationLimits();

    // The TS well table of the cycle of CyclesCombo.
    void loadTSTable();
    void colorDepthCell(QStandardItem* item, double depth, double temperature) const;
    void colorTemperatureCell(QStandardItem* item, double temperature) const;
    const QList<double>& depths() const { return m_depths; }

    // State tables.
    void loadThermalStates();
    void loadDeformationStates();
    void onStateCellDoubleClicked(const QModelIndex& index);
    QString elementListText(int count, const QStringList& names) const;
    // A category cell: the count and names of the elements, the names in the user role.
    QStandardItem* categoryItem(const QList<ElementPoint>& elements) const;
    // The cycles from the base to the current combo's cycle (either order),
    // in list order; an id missing from the list is left out.
    QVector<int> stateCycleRange() const;

    // The read-only project tree.
    void loadProjectTree();
    void setupProjectTreeHeader();

    QStandardItemModel* dmCountModel() const { return m_dmCountModel; }
    QStandardItemModel* tsCountModel() const { return m_tsCountModel; }
    QStandardItemModel* dmModel() const { return m_dmModel; }
    QStandardItemModel* tsModel() const { return m_tsModel; }
    QStandardItemModel* thermalStatesModel() const { return m_thermalModel; }
    QStandardItemModel* deformationStatesModel() const { return m_deformationModel; }
    QStandardItemModel* treeModel() const { return m_treeModel; }

private:
    void setUpViews();
    void connectWidgets();
    void fillDMModel();
    void fillTSModel();
    bool hasAttributes() const;
    bool attributesStored() const;
    // Reads the nine fields into a copy of the attributes; false (after
    // telling the user) when a typed field holds no number.
    bool readCommonTab(PositionAttributes* attributes);
    bool savePosition(const PositionAttributes* attributes, QString* error);
    void pointGeometryListsAt(int positionId);

    std::unique_ptr<Ui::PositionPassportClass> ui;
    QStandardItemModel* m_treeModel = nullptr;
    QList<double> m_depths;
    QVector<int> m_cycleIds;
    QMap<int, QStringList> m_cycleTexts;
    QStandardItemModel* m_dmCountModel = nullptr;
    QStandardItemModel* m_tsCountModel = nullptr;
    QStandardItemModel* m_dmModel = nullptr;
    ElementListProxyFilterModel* m_dmProxy = nullptr;
    QStandardItemModel* m_tsModel = nullptr;
    ElementListProxyFilterModel* m_tsProxy = nullptr;
    // The sort column and order of each table, kept across its reloads.
    QPair<int, Qt::SortOrder> m_dmSort{0, Qt::AscendingOrder};
    QPair<int, Qt::SortOrder> m_tsSort{0, Qt::AscendingOrder};
    QStandardItemModel* m_thermalModel = nullptr;
    QStandardItemModel* m_deformationModel = nullptr;
    int m_listTextLimit = 300;
    bool m_countsWanted = true;
    bool m_countsAvailable = false;
    // The texts the nine fields showed at the last fill: a field still
    // showing its text keeps the stored value.
    std::array<QString, 9> m_shownFields;
};

// Builds the passport of the current position on the parent and runs it
// modally when that position was found; false when it was not shown.
bool runCurrentPositionPassport(QWidget* parent);
// Builds the passport, switches it to the position and runs it modally.
void runPositionPassport(QWidget* parent, int positionId);
