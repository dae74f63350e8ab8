#pragma once

#include "NcDbObject.h"
#include "core/FormReadRefusal.h"
#include "maps/temperature/SectionGeometry.h"
#include "maps/temperature/TemperatureSeries.h"
#include "projects/ElementPlace.h"
#include "projects/ProfileLine.h"

#include <QDialog>
#include <QString>
#include <QVector>

#include <limits>
#include <map>
#include <set>
#include <memory>

class NcDbPolyline;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class SeriesTableModel;
class QTabWidget;
class QTableView;
class TermalProfileClass;

// One thermometric well on the section line.
struct SectionWell : ProfilePlace
{
    // What the section shows of the well, by depth or by elevation: the
    // temperatures of the cycle, or their change between two cycles.
    TemperatureSeries values;
};

// What the temperature profile form and the temperature difference profile form
// share: the working line and the wells on it, the tolerance and the scope, the
// stored profiles of the position, the scales, the values table, the section
// arrays, the exports, the save and the section sheet. Each form reads its own
// cycles and series and builds its own section outline.
class TemperatureProfileFormBase : public QDialog
{
    Q_OBJECT

public:
    ~TemperatureProfileFormBase() override;

    // A copy of the polyline with straight segments becomes the working line;
    // always true.
    bool setProfileLine(const NcDbPolyline* line);
    void updateLineInfo();
    virtual void reloadWells() = 0;
    void fillValuesTable();
    // The section points and outline from the wells, the origin, the scales and
    // the footer option: every value of every well a point (its value as z),
    // the outline through the ends each form gives per well.
    void buildSectionArrays();
    NcGePoint3d toDrawingPoint(double a, double b, double c) const { return geometry().toDrawingPoint(a, b, c); }

    // The section sheet, by depth or by elevation; the ids in drawing order.
    NcDbObjectIdArray drawProfileByDepth() { return drawProfile(false); }
    NcDbObjectIdArray drawProfileByElevation() { return drawProfile(true); }

    // Empty when the wells with values stand at two places of the line at least, else the text
    // that tells the user why no section can be drawn.
    QString wellsShortage() const;

    // The section points as "x;y;z" lines (two decimals), joined by "\n".
    QString sectionPointsText(QChar separator) const;

    const ProfileLine& workingLine() const { return m_line; }
    QString lineLayer() const { return m_lineLayer; }
    bool byElevation() const;
    SectionGeometry geometry() const;

    NcGePoint3d origin{0, 0, 0};
    QVector<NcGePoint3d> sectionPoints;
    QVector<NcGePoint3d> sectionOutline;
    double keyMinimum = std::numeric_limits<double>::infinity();
    double keyMaximum = -std::numeric_limits<double>::infinity();
    double tolerance = ProfileLine::exactCorridor;
    // The current position's wells only, unless the user asks for the whole database: wells of
    // other positions at the same places would mix into one section.
    bool wholeDatabase = false;
    // By ascending distance along the line.
    QVector<SectionWell> wells;

    QTabWidget* tabWidget = nullptr;
    QLabel* Position = nullptr;
    QLabel* ProfVertexCount = nullptr;
    QLabel* ProfLength = nullptr;
    QLabel* XOrigib = nullptr;
    QLabel* YOrigin = nullptr;
    QRadioButton* DeepSampling = nullptr;
    QRadioButton* HSampling = nullptr;
    QRadioButton* SelectByPosition = nullptr;
    QRadioButton* SelectByDataBase = nullptr;
    QRadioButton* MatchPreciss = nullptr;
    QRadioButton* MatcTolerance = nullptr;
    QDoubleSpinBox* Tolerance = nullptr;
    QComboBox* PositionProfilesList = nullptr;
    QPushButton* SaveToDB = nullptr;
    QTableView* MeasData = nullptr;
    QComboBox* HScaleCombo = nullptr;
    QComboBox* VScaleCombo = nullptr;
    QComboBox* PicketLengthCombo = nullptr;
    QCheckBox* DrawToFooter = nullptr;
    QPushButton* ExportCSVBTN = nullptr;
    QPushButton* CopyClipBTN = nullptr;
    QTableView* PointData = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    SeriesTableModel* measModel() const { return m_measModel; }
    QStandardItemModel* pointModel() const { return m_pointModel; }

public slots:
    void onPositionProfileChanged(int index);
    void saveProfile();
    void exportCsv();
    void copyToClipboard();
    void onSamplingModeClicked();
    void onSelectByPosition();
    void onSelectByDatabase();
    void onMatchExact();
    void onMatchCorridor();
    void onToleranceChanged(double value);

protected:
    explicit TemperatureProfileFormBase(QWidget* parent);
    // After the form's controls are set up: finds the shared controls by name.
    void bindControls();
    // The rest of the construction, once the controls are bound: the cycle
    // combos filled and each put on its cycle (a message on the command line
    // without connection), the stored profiles of the position, tolerance,
    // models, scale items, first tab, one reload, then the connections; a
    // change of cycle reloads the wells.
    void finishConstruction(const QVector<QPair<QComboBox*, int>>& cycleCombos);
    // Empties the values table and the section arrays: a reload that takes no
    // well leaves no section of an earlier one behind.
    void clearSection();
    // The title line of the sheet.
    virtual QString sheetTitle() const = 0;
    // True when the well lies closer than the tolerance to the working line,
    // with its parameter and distance there.
    bool placeOnLine(SectionWell& well) const;
    // The wells by ascending distance along the line.
    void sortWellsAlongLine();
    // The values table: a row per key (depths downwards, elevations from the
    // highest), a column per series under the well names; then the table of
    // the wells.
    void showSeriesTable(const QStringList& wellNames, const std::set<double>& keys,
                         const QVector<TemperatureSeries>& series);
    // No key read yet.
    void resetKeyRange();
    // The well's points of the upper and of the lower edge of the section
    // outline, appended to top and bottom.
    virtual void addOutlineEnds(const SectionWell& well, const SectionGeometry& g, bool toFooter,
                                QVector<NcGePoint3d>& top, QVector<NcGePoint3d>& bottom) const = 0;

    SeriesTableModel* m_measModel = nullptr;
    QStandardItemModel* m_pointModel = nullptr;
    // Whether the wells and their series were read: refused, the reload shows
    // none and says why over the form at once; OK and the save then do nothing
    // but say it again.
    FormRowsRead m_wellsRead{QStringLiteral("Скважины и их замеры")};

private:
    // The stored profiles of the current position into PositionProfilesList.
    void loadPositionProfiles();
    NcDbObjectIdArray drawProfile(bool byElevation);

    ProfileLine m_line;
    QString m_lineLayer;
    std::map<int, std::unique_ptr<TermalProfileClass>> m_storedProfiles;
};

class QStandardItem;
// A read-only table cell; interpolated values show in green.
QStandardItem* sectionTableItem(const QString& text, bool interpolated = false);
