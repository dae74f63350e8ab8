#pragma once

#include "core/RowsRead.h"
#include "maps/deformation/SettlementChoice.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QStringList>

class DeformationProfileClass;
class DeformationProfileListWidget;
class Position;
class QCheckBox;
class QComboBox;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;

// "Профили деформаций": the stored profiles of the current position with their
// settlement tables for the chosen cycles; OK draws the checked ones.
class DeformationProfileListForm : public QDialog
{
    Q_OBJECT

public:
    explicit DeformationProfileListForm(QWidget* parent = nullptr);
    ~DeformationProfileListForm() override;

    QTabWidget* ProfileTabs = nullptr;
    QComboBox* BaseCyclesCombo = nullptr;
    QComboBox* CurrentCyclesCombo = nullptr;
    QCheckBox* UsePredictionCheck = nullptr;
    QComboBox* PredictionsList = nullptr;
    QComboBox* LayerCombo = nullptr;
    QCheckBox* LabelsEnabled = nullptr;
    DeformationProfileListWidget* ProfilesList = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    const QList<QStandardItemModel*>& tabModels() const { return m_models; }
    Position* position() const { return m_position; }

public slots:
    void updateProfileTables();
    void onUsePredictionClicked();
    void onProfileNameChanged(int row, const QString& name);
    void rebuildProfileTabs();
    void drawCheckedProfiles();

private:
    void buildForm();
    void fillLayers();
    void fillCycles();
    // Refused, why, and no tab is added.
    [[nodiscard]] RowsRead<ReadDone> addProfileTab(DeformationProfileClass* profile);
    // Reads the profile's marks for the cycles chosen; refused, why.
    [[nodiscard]] RowsRead<ReadDone> applyChoice(DeformationProfileClass* profile) const;
    // Adds a tab for each of the position's profiles; a refusal is said once, over the form.
    void addProfileTabs();

    QString m_layerName;
    SettlementChoice m_choice;
    QMap<int, QStringList> m_cycles;
    Position* m_position = nullptr;
    QList<QStandardItemModel*> m_models;
    QList<QTableView*> m_views;
};
