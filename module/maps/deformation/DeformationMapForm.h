#pragma once

#include "core/FormReadRefusal.h"
#include "maps/MapBoundary.h"
#include "maps/MapStateFilter.h"
#include "maps/deformation/DMSample.h"
#include "mcgel/NcGePoint.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QHash>
#include <QMap>
#include <QStringList>
#include <QVector>

class ContourClass;
namespace sql {
class Result;
}
class ElementListProxyFilterModel;
class MarkTableModel;
class NcDbPolyline;

namespace Ui {
class DeformationMapFormClass;
}

// "Построение карты деформаций": the marks of the current position (or of the
// whole database inside a boundary) with their displacement between two cycles
// or against a prediction, the choice of the marks to use and their exports.
class DeformationMapForm : public QDialog
{
    Q_OBJECT

public:
    // Whether the form reads its marks as it is made, or leaves them to a loadSamples of the
    // caller's (one that sets the boundary first would otherwise read every mark twice).
    enum class MarksOnOpen { Read, Deferred };

    explicit DeformationMapForm(QWidget* parent = nullptr, MarksOnOpen marks = MarksOnOpen::Read);
    ~DeformationMapForm() override;

    void setBoundary(const NcDbPolyline* polyline);
    // Reads the marks and their elevations into the tables; a read refused leaves them empty and
    // is said over the form at once (and again when OK is pressed).
    void loadSamples();
    // Why the marks were not read ("" when they were): no map is made of a refused read.
    const QString& unreadMarks() const { return m_marksRead.why(); }
    QList<int> findDegeneratePoints(const QList<DMSample>& samples) const;
    NcGePoint3dArray mapPoints() const;
    NcGePoint3dArray labelPoints(QStringList& elevations, QStringList& displacements) const;

    bool boundaryLoaded() const { return m_boundary.loaded; }
    const NcGePoint3dArray& boundary() const { return m_boundary.points; }
    QString boundaryLayerName() const;
    bool textOutput() const;
    ContourClass* positionContour(int contourId) const { return m_positionContours.value(contourId); }
    const QList<DMSample>& samples() const { return m_samples; }
    const QList<int>& degenerateIds() const { return m_degenerateIds; }
    MarkTableModel* measModel() const { return m_measModel; }
    MarkTableModel* pointModel() const { return m_pointModel; }
    Ui::DeformationMapFormClass* ui() const { return m_ui; }
    // The state condition of the marks query ("" with no filter).
    QString stateCondition() const;
    // What the command line says of the marks with a displacement that the state filter keeps off
    // the map: their count, the states let through and the first few names; "" when there are none.
    QString stateFilterNote() const;
    // What the command line says of the marks the outline left out (outsideOutlineNote); "" for none.
    QString outsideNote() const { return outsideOutlineNote(m_outside, QStringLiteral("Марок")); }
    // What the command line says of the marks of the map that lie at one point of the plan: the map
    // takes the value of the first of them in the list ("Марки в одной точке плана: М1 (-3.20 мм) и
    // М2 (-1.10 мм) — на карте значение М1"), a line for each such point; "" when there are none.
    QString twinMarksNote() const;
    // The text the clipboard and the CSV file get: separator between cells,
    // quoted where needed (core/CsvText.h).
    QString exportText(const QString& separator) const;

public slots:
    void onPointUseChanged();
    void onContourChanged();
    void onOk();
    void exportCsv();
    void copyToClipboard();
    void onPredictionToggled();

private:
    void updateSelectedStates();
    void fillPointData();
    // The marks of the area (the statement) that the state condition turns away.
    RowsRead<QList<DMSample>> marksOutsideFilter(const QString& statement, const QString& condition) const;
    // The marks of the rows (element_id, element_name, x, y) inside the boundary, when one is loaded;
    // those outside it are added to outside when given.
    QList<DMSample> marksInside(const sql::Result& rows, QVector<OutlineMarkSelection::Outside>* outside = nullptr) const;
    RowsRead<QHash<int, double>> elevations(const QString& table, const QString& key, int keyId,
                                           const QVector<int>& ids) const;
    void refreshUsedMarks();
    // The used marks with a displacement as map points (x, y, displacement in mm), and their labels'
    // texts where lists are given.
    NcGePoint3dArray usedPoints(QStringList* elevations, QStringList* displacements) const;

    Ui::DeformationMapFormClass* m_ui;
    MapBoundary m_boundary;
    bool m_byPosition = true;
    int m_baseCycleId = -1;
    int m_currentCycleId = -1;
    int m_predictionId = -1;
    bool m_usePrediction = false;
    QList<DMSample> m_samples;
    QList<int> m_usedIds;
    QStringList m_leftOutNames;
    QVector<OutlineMarkSelection::Outside> m_outside;
    // Marks the user unticked: a reload keeps them out until the user ticks them again.
    QSet<int> m_untickedByUser;
    QList<int> m_degenerateIds;
    double m_degenerateDistance = 0.1;
    QMap<int, ContourClass*> m_positionContours;
    MapStateFilter m_stateFilter;
    MarkTableModel* m_measModel = nullptr;
    MarkTableModel* m_pointModel = nullptr;
    ElementListProxyFilterModel* m_measProxy = nullptr;
    ElementListProxyFilterModel* m_pointProxy = nullptr;
    bool m_refillQueued = false;
    FormRowsRead m_marksRead{QStringLiteral("Марки и их отметки")};
};

// VELKA_DEFORMATION_MAP
void deformationMapCommand();

// Two texts per point: the lower one hanging below it, the upper one standing
// above it, turned with the UCS; one group "VELKA_VALS_…" per call. Lists of
// another length than the points write nothing.
void drawPointLabels(const NcGePoint3dArray& points, const QStringList& lower, const QStringList& upper);
// One text centred on each point, grouped the same way.
void drawValueLabels(const NcGePoint3dArray& points, const QStringList& texts);
