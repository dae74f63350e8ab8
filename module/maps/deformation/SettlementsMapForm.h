#pragma once

#include "core/FormReadRefusal.h"
#include "maps/deformation/SettlementChoice.h"
#include "projects/ProfileLine.h"

#include <QDialog>
#include <QMap>
#include <QStringList>

class DeformationProfileClass;
class NcDbPolyline;
class Position;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTableView;

// "Профиль деформаций": the settlements of the marks along a picked line
// between two cycles (or a prediction), exported, saved as a deformation
// profile of the current position and drawn.
class SettlementsMapForm : public QDialog
{
    Q_OBJECT

public:
    explicit SettlementsMapForm(QWidget* parent = nullptr);
    ~SettlementsMapForm() override;

    bool setLine(const NcDbPolyline* picked);
    // The table rows as text: header line, then one line per row; cells quoted
    // where needed (core/CsvText.h).
    QString exportText(const QString& separator, bool commaEverywhere) const;

    DeformationProfileClass* profile() const { return m_profile; }
    QStandardItemModel* model() const { return m_model; }
    const ProfileLine& line() const { return m_line; }

    QLabel* PositionLabel = nullptr;
    QComboBox* BaseCyclesCombo = nullptr;
    QComboBox* CurrentCyclesCombo = nullptr;
    QCheckBox* UsePredictionCheck = nullptr;
    QComboBox* PredictionsList = nullptr;
    QPushButton* WriteDBbtn = nullptr;
    QRadioButton* MatchPreciss = nullptr;
    QRadioButton* MatcTolerance = nullptr;
    QDoubleSpinBox* Tolerance = nullptr;
    QPushButton* CSVExpBtn = nullptr;
    QLabel* ProfVertexCount = nullptr;
    QLabel* ProfLength = nullptr;
    QLabel* ColoursNote = nullptr;  // what red and green mean, with the limits
    QRadioButton* SelectByPosition = nullptr;
    QRadioButton* SelectByDataBase = nullptr;
    QPushButton* ClipExpBtn = nullptr;
    QCheckBox* LabelsEnabled = nullptr;
    QTableView* SettlesTable = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    void loadMarks();
    void onPredictionToggled();
    void exportCsv();
    void copyToClipboard();
    void saveProfile();
    void drawProfile();

private:
    void buildForm();
    void fillCycleCombos();

    ProfileLine m_line;
    double m_corridor = ProfileLine::exactCorridor;
    QStandardItemModel* m_model = nullptr;
    bool m_wholeDatabase = true;
    SettlementChoice m_choice;
    QMap<int, QStringList> m_cycles;
    int m_positionId = -1;
    Position* m_position = nullptr;
    DeformationProfileClass* m_profile = nullptr;
    // Whether the marks were read: refused, nothing is drawn or saved.
    FormRowsRead m_marksRead{QStringLiteral("Марки и их осадки")};
};

// VELKA_SETTLEMENTS
void settlementsCommand();
