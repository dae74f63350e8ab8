#pragma once


#include <QDialog>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QStringList>
#include <memory>

class DMDeformationChartJK;
class QLabel;
class QLineEdit;
class QMenu;
class QStandardItemModel;
class RPMeasure;
namespace Ui { class RPElementPassportClass; }

// The passport of a reference point: its row of rp_elements to edit, its
// measurements as a table and as a chart of the elevation change, its
// inspection sheets by cycle (the state follows the latest sheet), and three
// pictures (sketch, photograph, general view) kept in rp_files.
class RPElementPassport : public QDialog
{
    Q_OBJECT
public:
    explicit RPElementPassport(QWidget* parent = nullptr);
    ~RPElementPassport() override;

    // Fills the dialog from the element; an id without a row leaves it as built.
    bool loadElement(int elementId);
    bool loadMeasures();
    void loadInspections();
    void loadFiles();
    QPixmap loadFile(const QString& fileType);
    // False, with the server's message in `error`, when the picture is not stored.
    bool saveFile(const QPixmap& picture, const QString& fileType, QString* error = nullptr);
    QString updateStateFromInspections();
    // Every RP page of the object inspector reloads its own element.
    void refreshInspectors();
    bool setStateId(const QString& stateId);

    int elementId() const { return m_elementId; }
    QString storedName() const { return m_name; }
    QString storedStateId() const { return m_stateId; }
    QStandardItemModel* measuresModel() const { return m_measuresModel; }
    QStandardItemModel* inspectionsModel() const { return m_inspectionsModel; }
    DMDeformationChartJK* chart() const { return m_chart; }

public slots:
    // True when the row was written (the dialog then closes accepted).
    bool apply();
    void showMeasureMenu(const QPoint& pos);
    void showInspectionMenu(const QPoint& pos);
    void createInspection();
    void editInspection();
    void copyInspection();
    void deleteInspection();
    void editMeasure();
    void deleteMeasure();
    void uploadImage(QLabel* label, const QString& fileType);

private:
    void createMeasureMenu();
    void createInspectionMenu();
    int currentInspectId() const;
    void runInspectionForm(int inspectId, bool newSheet, const char* message);
    void afterSheetChange(const QString& message);
    void showPicture(QLabel* label, const QPixmap& picture);
    QLineEdit* numberEdit(int i) const;
    void showNumber(int i, double value, int decimals);

    std::unique_ptr<Ui::RPElementPassportClass> ui;
    int m_elementId = -1;
    QString m_name;
    QString m_stateId;
    QMap<int, QStringList> m_cycles, m_devices, m_performers;
    QStandardItemModel* m_measuresModel = nullptr;
    QStandardItemModel* m_inspectionsModel = nullptr;
    QList<RPMeasure*> m_records;
    QMenu* m_measureMenu = nullptr;
    QMenu* m_inspectionMenu = nullptr;
    DMDeformationChartJK* m_chart = nullptr;
    // X, Y, Z and the height as loaded and as shown.
    double m_loaded[4] = {0, 0, 0, 0};
    QString m_shown[4];
};
