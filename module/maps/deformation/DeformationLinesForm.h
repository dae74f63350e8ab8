#pragma once

#include "core/RowsRead.h"
#include "projects/ProfileLine.h"
#include "mcgel/NcGePoint.h"
#include "NcDbObjectId.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <limits>
#include <memory>

class DeformationProfileClass;
class NcDbPolyline;
class QStandardItemModel;

namespace Ui {
class DeformationLinesFormClass;
}

// "Эпюры деформаций": per cycle, the change of every mark on a profile line
// against the first listed cycle, shown as a table and drawn as a diagram.
class DeformationLinesForm : public QDialog
{
    Q_OBJECT

public:
    explicit DeformationLinesForm(QWidget* parent = nullptr);
    ~DeformationLinesForm() override;

    bool setProfileLine(const NcDbPolyline* picked);
    void useStoredProfile(bool enable);
    void setOrigin(const NcGePoint3d& point);

    void fillCycles();
    void fillScales();
    void collectProfiles();
    void fillValueTable();
    void acceptSelection();

    // Empty unless a picked line took fewer than two marks with settlements in the listed cycles;
    // then the text that tells the user why no diagram can be drawn.
    QString marksShortage() const;

    // The entities drawn, in order (empty when nothing was drawn).
    NcDbObjectIdArray drawDiagram();
    NcGePoint3d diagramPoint(double station, double value, double yOffset, double factor) const;

    Ui::DeformationLinesFormClass* ui() const { return m_ui; }
    QStandardItemModel* model() const { return m_model; }
    const QList<int>& listedCycles() const { return m_listedCycles; }
    const QMap<int, DeformationProfileClass*>& profiles() const { return m_profiles; }

    NcGePoint3d origin{0, 0, 0};
    double minValue = std::numeric_limits<double>::infinity();
    double maxValue = -std::numeric_limits<double>::infinity();
    QString layerName;

private:
    void onCyclesChanged();
    void clearProfiles();
    // The marks along the picked line with their settlements in the cycle, or why they were not read.
    RowsRead<std::unique_ptr<DeformationProfileClass>> collectAlongLine(int baseCycle, int cycle);
    void recomputeRange();

    Ui::DeformationLinesFormClass* m_ui;
    QMap<int, QStringList> m_projectCycles;
    QList<int> m_listedCycles;
    ProfileLine m_line;
    double m_tolerance = ProfileLine::exactCorridor;
    bool m_byDatabase = true;
    int m_baseCycleId = -1;
    int m_currentCycleId = -1;
    int m_positionId = -1;
    bool m_linePicked = false;
    QMap<int, DeformationProfileClass*> m_profiles;
    QStandardItemModel* m_model = nullptr;
    // Cycles the user unticked: a refill keeps them unticked until ticked again.
    QSet<int> m_untickedCycles;
};

// VELKA_DEF_LINES_PROFILE
void defLinesProfileCommand();
