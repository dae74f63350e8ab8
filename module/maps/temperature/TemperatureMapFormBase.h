#pragma once

#include "core/FormReadRefusal.h"
#include "maps/MapBoundary.h"
#include "maps/MapStateFilter.h"
#include "mcgel/NcGePoint.h"

#include <QDialog>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>

class ContourClass;
class NcDbPolyline;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QStandardItemModel;

// What one well's series is reduced to.
enum class TemperatureMode { Depth, Elevation, Weighted };

// What the two temperature map forms share: the boundary and the stored
// contours of the position, the element-state filter, the source of the wells
// (the position, or the whole database inside the boundary), the mode controls
// with the remembered depth and elevation, the OK button and the exports of the
// result table. Each form builds its own layout with the same object names and
// gives its own well selection, values and tables.
class TemperatureMapFormBase : public QDialog
{
    Q_OBJECT

public:
    // The role of a result row's temperature cells that holds the places its
    // well's temperatures are shown with.
    static constexpr int kDecimalsRole = Qt::UserRole + 1;

    explicit TemperatureMapFormBase(QWidget* parent = nullptr);
    ~TemperatureMapFormBase() override;

    // Takes the polyline's vertices as the boundary (the caller keeps the
    // polyline) and selects its layer in BoundLayer; the wells are not reselected.
    void setBoundary(const NcDbPolyline* polyline);
    // Reads the wells again and rebuilds the tables.
    virtual void selectWells() = 0;
    // The points (x, y, value) of the checked rows with a value.
    virtual NcGePoint3dArray points() const = 0;
    // Writes the value labels of the points into the drawing.
    virtual void drawLabels() const = 0;

    bool boundaryLoaded() const { return m_boundary.loaded; }
    const NcGePoint3dArray& boundary() const { return m_boundary.points; }
    // The text BoundLayer shows.
    QString boundaryLayerText() const;
    // What the command line says of the wells of the last selection the outline left out; "" for none.
    QString outsideNote() const { return outsideOutlineNote(m_outsideWells, QStringLiteral("Скважин")); }
    bool labelsOutEnabled() const;
    QComboBox* contourList() const;
    // The stored contour of the position with that id, or null.
    ContourClass* positionContour(int contourId) const { return m_contours.value(contourId); }

    TemperatureMode mode() const;
    // Where the values are taken, for the user: "на глубине 0.00 м", "на
    // отметке 101.50 м", "в интервале глубин 0.00–2.00 м".
    QString valuePlaceText() const;
    double rememberedDepth() const { return m_rememberedDepth; }
    double rememberedElevation() const { return m_rememberedElevation; }

    // The lines of the result table in its model's order: the shown texts of
    // every column joined by the separator and quoted where needed
    // (core/CsvText.h), each line ended by a line feed.
    QString exportText(const QString& separator) const;
    void exportCsv();
    void copyToClipboard();

protected:
    // After the subclass's setupUi and cycle combos: the contours of the
    // position, the layer list, the mode defaults and the state filter.
    void initCommon();
    // The user actions both forms share; made after the first selection.
    void connectCommon();
    // A number box changed: values and tables again, without a query.
    virtual void recompute() = 0;
    virtual QStandardItemModel* resultModel() const = 0;

    // " and ( state_id='…'  or … ) " for the filter; "" when it is empty.
    QString stateClause() const;
    // The condition on x and y of the whole-database selection, the box of the
    // boundary rounded outwards to two decimals.
    QString boxCondition() const { return m_boundary.boxCondition(); }
    // The selection of wells by the outline; the wells it leaves out are kept for outsideNote.
    class WellSelection
    {
    public:
        explicit WellSelection(TemperatureMapFormBase& form) : m_form(form), m_selection(form.m_boundary) {}
        ~WellSelection() { m_form.m_outsideWells = m_selection.outside(); }
        bool take(const QString& name, double x, double y) { return m_selection.take(name, x, y); }

    private:
        TemperatureMapFormBase& m_form;
        OutlineMarkSelection m_selection;
    };
    bool byPosition() const { return m_byPosition; }
    // Keeps whether the wells and their series were read: refused, the wells
    // are dropped by the caller, the refusal is said over the form at once and
    // OK makes no map (said again). True when read.
    bool keepWellsRead(const RowsRead<ReadDone>& read) { return m_wellsRead.keep(this, read); }
    // The points (x and y of columns 1 and 2, the value of valueColumn) of the
    // result rows checked in useColumn with a finite value, in the model's
    // order; `taken` sees the row, the value and its places of each.
    NcGePoint3dArray checkedPoints(int useColumn, int valueColumn,
                                   const std::function<void(int row, double value, int decimals)>& taken) const;
    double spinValue() const;
    double intervalBegin() const;
    double intervalEnd() const;
    bool toEnd() const;
    // "по забою" enabled and checked.
    bool useBottom() const;
    void setRememberedElevation(double value) { m_rememberedElevation = value; }
    // Before the result table is rebuilt: notes which wells with a value the
    // user unticked in it (and forgets those ticked again), so that the rebuild
    // keeps them unticked (untickedByUser).
    void rememberUserTicks(int useColumn, int valueColumn);
    bool untickedByUser(const QString& name, double x, double y) const;

    template <typename T>
    T* widget(const char* name) const
    {
        return findChild<T*>(QString::fromLatin1(name));
    }

private:
    void loadPositionContours();
    void updateStatesLabel();
    void onModeClicked();
    void onContourChanged();
    void onOk();

    MapBoundary m_boundary;
    FormRowsRead m_wellsRead{QStringLiteral("Скважины и их замеры")};
    QVector<OutlineMarkSelection::Outside> m_outsideWells;
    bool m_byPosition = true;
    double m_rememberedDepth = 0;
    double m_rememberedElevation = 0;
    // Whether DeepSpin stands for a depth or an elevation: the remembered
    // values swap only when this changes.
    bool m_spinHoldsElevation = false;
    QMap<int, ContourClass*> m_contours;
    MapStateFilter m_stateFilter;
    // The wells the user unticked, by name and place.
    QSet<QString> m_untickedByUser;
};
