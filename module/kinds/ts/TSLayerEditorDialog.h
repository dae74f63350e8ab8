#pragma once

#include "kinds/geology/BaseLayerEditorDialog.h"

#include <QList>
#include <QString>

class QComboBox;
class QPushButton;

// A geology well close to a thermometric well, offered to copy layers from.
struct NearbyWell
{
    double distance = 0;  // in plan, metres
    double dZ = 0;        // the thermometric well's ground elevation minus the well's z
    int element_id = -1;
    QString element_name;
};

// The layer editor of a thermometric well (ts_geology_layers), which can also
// take the layers of a geology well within 200 m in plan.
class TSLayerEditorDialog : public BaseLayerEditorDialog
{
    Q_OBJECT
public:
    explicit TSLayerEditorDialog(QWidget* parent = nullptr);
    ~TSLayerEditorDialog() override;
    QString tableName() const override;

    // Fills the candidates, nearest first; false when x or y is missing or the
    // query gave no rows (the list box and the copy button are then disabled).
    bool findNearbyWells();
    void fillWellList();
    void copyLayersFromWell(int igsElementId);

    const QList<NearbyWell>& candidates() const { return nearbyWells; }
    QComboBox* wellList() const { return wellCombo; }
    QPushButton* copyButton() const { return copyBtn; }

    double x;
    double y;
    double groundElevation;
    double searchRadius = 200.0;

public slots:
    void InsertFromNearestWellBtn_clicked();

private:
    void setCopyEnabled(bool enabled);

    QList<NearbyWell> nearbyWells;
    QComboBox* wellCombo;
    QPushButton* copyBtn;
};
