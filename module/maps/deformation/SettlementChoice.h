#pragma once

class QCheckBox;
class QComboBox;
class QGridLayout;
class QWidget;

// What a form of deformation profiles compares, as its controls choose it: the
// base cycle with the current cycle or with a prediction.
struct SettlementChoice
{
    QComboBox* baseCycles = nullptr;
    QComboBox* currentCycles = nullptr;
    QCheckBox* usePrediction = nullptr;
    QComboBox* predictions = nullptr;

    int baseCycleId = -1;
    int currentCycleId = -1;
    int predictionId = -1;
    bool prediction = false;

    // Its controls in the first three rows of the grid, the labels and
    // "Прогноз" in `column`, the combos over the two columns after it; the
    // predictions disabled.
    static SettlementChoice build(QGridLayout* grid, int column, QWidget* parent);
    // Hands the controls to the form's members of the same names.
    void exposeControls(QComboBox*& baseCyclesCombo, QComboBox*& currentCyclesCombo, QCheckBox*& usePredictionCheck,
                        QComboBox*& predictionsList) const;

    // The project's cycles; with a connection, its predictions listed (name and
    // date joined by " ") and "Прогноз" disabled when there is none.
    void start();
    // The ids the combos show now.
    void readCombos();
    // "Прогноз" clicked: the predictions or the current cycle enabled, and the
    // id of the one then chosen taken.
    void predictionClicked();
};
