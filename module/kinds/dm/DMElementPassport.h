#pragma once

#include "measures/FieldNumber.h"

#include <QDialog>
#include <QMap>
#include <QPixmap>
#include <QStringList>
#include <QVector>
#include <memory>

class DMDeformationChartJK;
class DMMeasure;
class QMenu;
class QRegularExpressionValidator;
class QStandardItemModel;
namespace Ui { class DMElementPassportClass; }

// Everything about one deformation mark: its row, its measurements with the
// settlement chart, its inspection sheets (one column per sheet in the
// project's cycle order) and three pictures. Changes are written to the
// database only (never to the block); each inspection change recomputes the
// mark's state from its latest sheet.
class DMElementPassport : public QDialog
{
public:
    explicit DMElementPassport(QWidget* parent = nullptr);
    ~DMElementPassport() override;

    bool loadElement(int elementId);
    bool setStateId(const QString& stateId);
    bool loadMeasures();
    void loadInspections();
    bool loadImages();
    QString recomputeState();
    // Reloads the DM pages of the object inspector, each with its own mark.
    void refreshInspectorPages();

    // Writes the row; false (dialog open, with a message) when nothing was written.
    bool applyChanges();
    void editMeasure();
    void deleteMeasure();
    void createInspection();
    void editInspection();
    void copyInspection();
    void deleteInspection();
    void uploadElementImage(const QString& fileType);
    void saveImage(const QPixmap& picture, const QString& fileType);
    QPixmap loadImage(const QString& fileType);

    int elementId() const { return m_elementId; }
    QStandardItemModel* measuresModel() const { return m_measuresModel; }
    QStandardItemModel* inspectionsModel() const { return m_inspectionsModel; }
    DMDeformationChartJK* chart() const { return m_chart; }
    const QVector<DMMeasure*>& measures() const { return m_measures; }

private:
    void createMeasureMenu();
    void createInspectionMenu();
    int currentInspectionId() const;
    // Edits the current sheet, or stores it as a new one (copy).
    void runInspectionForm(bool copy);
    void afterInspectionChange(const QString& message);
    class QLabel* imageLabel(const QString& fileType) const;
    bool readNumber(const class QLineEdit* edit, double loaded, int decimals, FieldNumber* value);

    std::unique_ptr<Ui::DMElementPassportClass> ui;
    int m_positionId = -1;
    QString m_typeId, m_stateId;
    int m_elementId = -1;
    QString m_name;
    qint64 m_version = -1;  // of the row as loaded or last written
    double m_x = 0, m_y = 0, m_z = 0, m_h = 0;
    QMap<int, QStringList> m_cycles, m_performers, m_devices;
    QStandardItemModel* m_measuresModel = nullptr;
    QStandardItemModel* m_inspectionsModel = nullptr;
    QVector<DMMeasure*> m_measures;
    QMenu* m_inspectionMenu = nullptr;
    QMenu* m_measureMenu = nullptr;
    QRegularExpressionValidator* m_validators[4] = {};
    DMDeformationChartJK* m_chart = nullptr;
};
