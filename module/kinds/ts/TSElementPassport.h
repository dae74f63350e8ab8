#pragma once

#include <QDialog>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QVector>
#include <memory>

#include "kinds/ts/DepthProfile.h"
#include "measures/ElementViewHelpers.h"

struct FieldNumber;
class IGSLayerHatchDelegate;
class QLabel;
class QLineEdit;
class QMenu;
class QRegularExpressionValidator;
class QStandardItemModel;
class TSMeasure;
class TSTemperatureChartJK;
namespace Ui { class TSElementPassportClass; }
namespace sql { class Result; }

// Everything about one thermometric well: its row, its inspection sheets
// (the well's state, depth and height follow the latest one), all its
// measurements by depth and cycle with a temperature chart, its geology
// layers and three pictures. Changes are written to the database only.
class TSElementPassport : public QDialog
{
    Q_OBJECT
public:
    explicit TSElementPassport(QWidget* parent = nullptr);
    ~TSElementPassport() override;

    // Shows the well's row and every tab; false when the well has no row, or
    // when its read was refused: said over the parent naming who holds the
    // table, and the passport closes as soon as it is shown, nothing applied.
    bool loadElement(int elementId);
    // Writes the row and closes; warns and stays open when nothing was written.
    void applyChanges();
    bool setStateId(const QString& stateId);
    void loadMeasures();
    void drawChart();
    void measureCheckChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles);
    void showGeologyToggled(bool on);
    void showLegendToggled(bool on);
    void showMeasureMenu(const QPoint& point);
    void editMeasure();
    void deleteMeasure();
    // Reloads the thermometric pages of the object inspector, each with its own well.
    void refreshInspectorPages();

    void loadInspections();
    void showInspectionMenu(const QPoint& point);
    void createInspection();
    void editInspection();
    void copyInspection();
    void deleteInspection();
    QString updateStateFromInspections();
    void loadFiles();
    // The stored picture of that type, a null one when there is none; refused, why.
    RowsRead<QPixmap> readFile(const QString& fileType);
    // Stores the picture of that type; false, with why in `error`, when
    // nothing was stored (nor when whether the well has one could not be read).
    bool saveFile(const QPixmap& picture, const QString& fileType, QString* error);
    void uploadAbris();
    void uploadPhoto();
    void uploadGeoColumn();
    // Reads the well's layers and shows them at the chosen scale; false, the
    // table left as it was and the refusal said over the passport naming who
    // holds the table, when the read was refused.
    bool loadGeologyLayers();
    void changeGeologyScale();
    void editLayers();

    int elementId() const { return m_elementId; }
    QStandardItemModel* measuresModel() const { return m_measuresModel; }
    QStandardItemModel* inspectionsModel() const { return m_inspectionsModel; }
    QStandardItemModel* layersModel() const { return m_layersModel; }
    TSTemperatureChartJK* chart() const { return m_chart.get(); }
    const QVector<bool>& chartFlags() const { return m_chartFlags; }
    const QList<double>& depthRows() const { return m_depthRows; }

private:
    void showGeologyLayers(const sql::Result& layers);
    void createMeasureMenu();
    void createInspectionMenu();
    void runInspectionForm(bool copy);
    void afterInspectionChange(const QString& line);
    void uploadImage(QLabel* label, const QString& fileType);
    int currentMeasureId() const;
    int currentInspectionId() const;
    [[nodiscard]] bool readNumber(const QLineEdit* edit, double loaded, int decimals, FieldNumber* value);
    // z − h; missing (infinity) when either is not stored.
    double groundElevation() const;

    std::unique_ptr<Ui::TSElementPassportClass> ui;
    int m_elementId = -1;
    bool m_rowRefused = false;  // the last read of the well's row
    StoredElementFields m_stored;
    double m_groundElevation = 0, m_designDepth = 0, m_depth = 0;
    QMap<int, QStringList> m_cycles, m_performers, m_devices;
    QStandardItemModel* m_measuresModel = nullptr;
    QStandardItemModel* m_inspectionsModel = nullptr;
    QStandardItemModel* m_layersModel = nullptr;
    QVector<TSMeasure*> m_measures;
    QVector<DepthProfile> m_depthMaps, m_elevationMaps;
    QVector<bool> m_chartFlags;
    QList<double> m_depthRows;
    QMenu* m_inspectionMenu = nullptr;
    QMenu* m_measureMenu = nullptr;
    QRegularExpressionValidator* m_validators[6] = {};
    IGSLayerHatchDelegate* m_hatchDelegate = nullptr;
    std::unique_ptr<TSTemperatureChartJK> m_chart;
    double m_geologyScale = 100.0;
    bool m_showGeology = false;
    bool m_showLegend = true;
};

// Asks, then deletes the TS measurement of that id; false (after a message
// when the statement failed) when nothing was deleted or the id is -1.
bool deleteTsMeasure(QWidget* parent, int measId);
